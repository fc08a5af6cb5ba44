#include "ember/foundation/utils/NumberUtils.h"

#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace ember {

namespace utils {

namespace {

constexpr size_t kBufferSize = 256;
constexpr size_t kFractionDigits = 7;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Made once and kept for the process: parsing must not follow setlocale.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

double atof(const char* text) {
    if (!text) {
        return 0.0;
    }
    char buffer[kBufferSize];
    std::strncpy(buffer, text, kBufferSize - 1);
    buffer[kBufferSize - 1] = '\0';

    // Drop fraction digits past the seventh but keep what follows them, so
    // "1.23456789e5" still carries its exponent.
    if (char* point = std::strchr(buffer, '.')) {
        char* cut = point + 1;
        while (cut - point <= static_cast<ptrdiff_t>(kFractionDigits) && isDigit(*cut)) {
            ++cut;
        }
        char* rest = cut;
        while (isDigit(*rest)) {
            ++rest;
        }
        if (rest != cut) {
            std::memmove(cut, rest, std::strlen(rest) + 1);
        }
    }

    const locale_t locale = cLocale();
    return locale ? strtod_l(buffer, nullptr, locale) : std::strtod(buffer, nullptr);
}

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
