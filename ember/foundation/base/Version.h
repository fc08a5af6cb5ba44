#pragma once

#include <cstddef>

namespace ember {

// "ember 3.5".
const char* engineVersion();

// Size in bytes of the built-in image of the statistics digits.
size_t statsDigitImageLength();

} // namespace ember
