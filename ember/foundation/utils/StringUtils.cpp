/*
 * Text helpers: printf-style formatting into a fixed heap block, strict conversion between UTF-8
 * and UTF-16, and tests and trims on single UTF-16 code units. The two public converters build
 * into a local or cleared string and report failure as false. A malformed input therefore never
 * leaves half a conversion in the caller's UTF-16 output, and the UTF-8 output is cleared.
 */
#include "ember/foundation/utils/StringUtils.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ember {

namespace StringUtils {

namespace {

// vsnprintf writes at most this many bytes including the terminator, so longer format output is
// silently cut to kFormatBlockSize - 1 characters.
constexpr size_t kFormatBlockSize = 100 * 1024;

// The result codes of the Unicode reference converter; the conversions here
// are always strict, so anything but conversionOK is a failure.
enum ConversionResult { conversionOK = 0, sourceExhausted = 1, targetExhausted = 2, sourceIllegal = 3 };

constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;

bool isHighSurrogate(uint32_t u) {
    return u >= kHighSurrogateFirst && u <= kHighSurrogateLast;
}
bool isLowSurrogate(uint32_t u) {
    return u >= kLowSurrogateFirst && u <= kLowSurrogateLast;
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past
// U+10FFFF. The first byte after the lead has the narrowed range.
ConversionResult convertUTF8ToUTF16(const unsigned char* s, size_t n, std::u16string& out) {
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and up exceed
        // U+10FFFF. Those and stray continuation bytes all fall to sourceIllegal.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            // E0 needs a second byte of at least A0 to rule out overlong forms, and ED stops at 9F
            // so D800-DFFF cannot be encoded. F0 and F4 are narrowed the same way below.
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return sourceIllegal;
        }
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= n) {
                return sourceExhausted;
            }
            const unsigned char b = s[i + k];
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
                return sourceIllegal;
            }
            // Example E2 82 AC: code starts at 2, becomes (2<<6)|2 = 130, then (130<<6)|0x2C =
            // 0x20AC.
            code = (code << 6) | (b & 0x3F);
        }
        // Example U+1F600: minus 0x10000 leaves 0xF600, giving the high unit D800 + 0x3D = D83D
        // and the low unit DC00 + 0x200 = DE00.
        if (code > 0xFFFF) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(kHighSurrogateFirst + (code >> 10)));
            out.push_back(static_cast<char16_t>(kLowSurrogateFirst + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return conversionOK;
}

ConversionResult convertUTF16ToUTF8(const char16_t* s, size_t n, std::string& out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t code = s[i];
        if (isHighSurrogate(code)) {
            if (i + 1 >= n) {
                return sourceExhausted;
            }
            const uint32_t next = s[i + 1];
            if (!isLowSurrogate(next)) {
                return sourceIllegal;
            }
            // The reverse of the split: D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
            // The extra ++i consumes the low unit.
            code = 0x10000 + ((code - kHighSurrogateFirst) << 10) + (next - kLowSurrogateFirst);
            ++i;
        } else if (isLowSurrogate(code)) {
            // A low surrogate not preceded by a high one is malformed, as is a high one at the
            // end.
            return sourceIllegal;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return conversionOK;
}

} // namespace

std::string format(const char* fmt, ...) {
    if (!fmt) {
        return {};
    }
    char* block = static_cast<char*>(std::malloc(kFormatBlockSize));
    if (!block) {
        return {};
    }
    va_list args;
    va_start(args, fmt);
    const int written = std::vsnprintf(block, kFormatBlockSize, fmt, args);
    va_end(args);
    std::string result = written >= 0 ? std::string(block) : std::string();
    std::free(block);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    std::u16string converted;
    converted.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    if (convertUTF8ToUTF16(bytes, utf8.size(), converted) != conversionOK) {
        return false;
    }
    // The result stops at the first U+0000, so any text after an embedded zero byte is dropped.
    const size_t zero = converted.find(u'\0');
    if (zero != std::u16string::npos) {
        converted.resize(zero);
    }
    outUtf16 = std::move(converted);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    outUtf8.clear();
    if (utf16.empty()) {
        return true;
    }
    std::u16string swapped;
    const std::u16string* source = &utf16;
    // A leading 0xFFFE is read as a byte-swapped BOM. A copy has every unit swapped, which turns
    // that BOM into 0xFEFF so the step below skips it.
    if (utf16[0] == 0xFFFE) {
        swapped = utf16;
        for (char16_t& unit : swapped) {
            unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
        }
        source = &swapped;
    }
    const char16_t* units = source->data();
    size_t count = source->size();
    if (units[0] == 0xFEFF) {
        ++units;
        --count;
    }
    // Each unit yields at most three bytes; a surrogate pair takes two units for four bytes.
    outUtf8.reserve(count * 3);
    if (convertUTF16ToUTF8(units, count, outUtf8) != conversionOK) {
        outUtf8.clear();
        return false;
    }
    return true;
}

// Tests one UTF-16 unit against fixed whitespace values; for an empty vector the trim below
// changes nothing.
bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Works on single units only. Code points outside the BMP arrive as surrogates, which lie in none
// of these ranges, so they never match.
bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0x31C0 && ch <= 0x4DFF) ||
           (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

void trimUTF16Vector(std::vector<char16_t>& str) {
    size_t keep = str.size();
    // Only trailing whitespace is removed; leading whitespace stays.
    while (keep > 0 && isUnicodeSpace(str[keep - 1])) {
        --keep;
    }
    str.resize(keep);
}

ptrdiff_t getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t ch) {
    // Scans from the end. Example: {'a','b',' ',' '} with ' ' returns 1, and an empty vector or
    // one made only of ch returns -1.
    for (size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != ch) {
            return static_cast<ptrdiff_t>(i - 1);
        }
    }
    return -1;
}

} // namespace StringUtils

} // namespace ember
