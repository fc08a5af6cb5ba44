// libFuzzer entry: UTF-8 to UTF-16 and back, and the UTF-16 helpers.
#include "ember/foundation/utils/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace StringUtils = ember::StringUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string utf8(reinterpret_cast<const char*>(data), size);
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(utf8, utf16)) {
        // What was accepted comes back unchanged, up to its first zero; a
        // leading byte-order mark (or its swapped form) is taken as such on
        // the way back. A leading U+FFFE swaps every unit after it, which may
        // leave a lone surrogate: then the way back fails with nothing out.
        std::string back;
        const bool swapped = !utf16.empty() && utf16[0] == 0xFFFE;
        if (!StringUtils::UTF16ToUTF8(utf16, back) && (!swapped || !back.empty())) __builtin_trap();
        const bool marked = swapped || (!utf16.empty() && utf16[0] == 0xFEFF);
        if (!marked && back != utf8.substr(0, std::strlen(utf8.c_str()))) __builtin_trap();

        std::vector<char16_t> units(utf16.begin(), utf16.end());
        for (char16_t unit : units) {
            static_cast<void>(StringUtils::isUnicodeSpace(unit));
            static_cast<void>(StringUtils::isCJKUnicode(unit));
        }
        static_cast<void>(StringUtils::getIndexOfLastNotChar16(units, u' '));
        StringUtils::trimUTF16Vector(units);
    }

    // The same bytes read as UTF-16 units, in this machine's order.
    std::u16string units(size / 2, u'\0');
    if (!units.empty()) std::memcpy(&units[0], data, units.size() * 2);
    std::string out;
    static_cast<void>(StringUtils::UTF16ToUTF8(units, out));
    return 0;
}
