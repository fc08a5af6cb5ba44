#pragma once

#include <cstdint>

namespace ember {

namespace utils {
// Decimal text to double, keeping at most seven digits after the point; 0 for
// null.
double atof(const char* text);
} // namespace utils

// The smallest power of two not below x; 0 gives 0 and 1 gives 1.
uint32_t nextPowerOfTwo(uint32_t x);

} // namespace ember
