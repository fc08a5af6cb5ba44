#include "host/text/LineBreaking.h"
#include "host/text/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace host {
namespace {

TEST(Utf8Test, DecodesValidTextAndRefusesMalformedSequences) {
    struct Case {
        const char* bytes;
        bool valid;
        std::u32string expected;
    };
    const Case cases[] = {
        {"", true, U""},
        {"Ab c", true, U"Ab c"},
        {"桃木剑", true, U"桃木剑"},
        {"\xC3\xA9\xF0\x9F\x98\x80", true, U"\u00E9\U0001F600"},
        {"\x80", false, U""},             // continuation byte first
        {"\xE6\xA1", false, U""},         // cut short
        {"\xC0\xAF", false, U""},         // overlong "/"
        {"\xED\xA0\x80", false, U""},     // surrogate
        {"\xF4\x90\x80\x80", false, U""}, // past U+10FFFF
        {"\xFF", false, U""},
        {"a\xE6\x41\x41", false, U""}, // lead followed by ASCII
    };
    for (const Case& c : cases) {
        std::u32string out;
        EXPECT_EQ(decodeUtf8(c.bytes, std::strlen(c.bytes), &out), c.valid) << c.bytes;
        if (c.valid) {
            EXPECT_EQ(out, c.expected) << c.bytes;
        }
    }
}

TEST(LineBreakingTest, BreakOpportunities) {
    struct Case {
        char32_t before;
        char32_t after;
        bool mayBreak;
    };
    const Case cases[] = {
        {U'a', U'b', false},   // inside a word
        {U'a', U' ', false},   // spaces stay on the line they end
        {U' ', U'b', true},    // after a run of spaces
        {U'桃', U'木', true},  // between ideographs
        {U'a', U'桃', true},   // Latin next to an ideograph
        {U'桃', U'，', false}, // never before closing punctuation
        {U'桃', U'。', false}, {U'桃', U'）', false},
        {U'（', U'桃', false}, // never after opening punctuation
        {U'「', U'桃', false}, {U'a', U'-', false},
        {U'-', U'b', true}, // after a hyphen inside a word
        {U'-', U'5', false},   {U'a', U',', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayBreakBetween(c.before, c.after), c.mayBreak)
            << static_cast<uint32_t>(c.before) << " " << static_cast<uint32_t>(c.after);
    }
}

} // namespace
} // namespace host
