#pragma once

#include <cstdint>

namespace ember {

namespace utils {
// Decimal text to double in the "C" locale whatever the process locale is.
// Only the first 255 characters are read, and only seven digits after the
// point; an exponent after the fraction still applies. 0 for null.
double atof(const char* text);
} // namespace utils

// The smallest power of two not below x; 0 gives 0 and 1 gives 1.
uint32_t nextPowerOfTwo(uint32_t x);

} // namespace ember
