/*
 * Decodes UTF-8 byte by byte. ASCII bytes are copied; otherwise the lead byte fixes how many
 * continuation bytes follow, and their six-bit payloads are shifted in. The result is then checked
 * against the shortest form, U+10FFFF and the surrogate range. On failure, out keeps whatever was
 * decoded before the bad sequence.
 */
#include "host/text/Utf8.h"

namespace host {

bool decodeUtf8(const char* text, size_t length, std::u32string* out) {
    out->clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out->push_back(lead);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // Fewer than extra bytes remain after the lead byte, so E4 BD at the end fails.
        if (length - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out->push_back(code);
        i += extra + 1;
    }
    return true;
}

} // namespace host
