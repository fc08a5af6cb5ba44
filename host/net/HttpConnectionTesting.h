#pragma once

#include <cstddef>

namespace host::testing {

// Workers of cancelled HTTP connections that have not ended and been joined:
// for tests of what cancelling waits for.
size_t cancelledHttpWorkersLeft();
// Workers of HTTP connections, cancelled or not, that have not been joined:
// for tests of what exit leaves.
size_t httpWorkersLeft();

} // namespace host::testing
