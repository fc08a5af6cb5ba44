#include "ember/foundation/utils/NumberUtils.h"

#include <cstdlib>

namespace ember {

namespace utils {
double atof(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }
} // namespace utils

uint32_t nextPowerOfTwo(uint32_t x) {
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

} // namespace ember
