#pragma once

#include <cstddef>

namespace host::testing {

// Workers of cancelled HTTP connections that have not ended and been joined:
// for tests of what cancelling waits for.
size_t cancelledHttpWorkersLeft();

} // namespace host::testing
