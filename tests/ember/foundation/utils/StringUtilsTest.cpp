/*
 * Checks the string helpers against fixed expectations: printf-style formatting and its length
 * cap, strict conversion between UTF-8 and UTF-16 in both directions, the space and CJK character
 * tests at the edges of their ranges, and two helpers on vectors of char16_t. Most tests loop over
 * a local table and open a SCOPED_TRACE per row, so a failing expectation names its row. Both
 * strict conversion tables seed the output with "before" to see what each call leaves behind.
 */
#include "ember/foundation/utils/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StringUtils = ember::StringUtils;

TEST(StringUtilsFormat, FormatsLikePrintf) {
    EXPECT_EQ(StringUtils::format("%s %d %.2f", "room", 7, 0.5), "room 7 0.50");
    EXPECT_EQ(StringUtils::format("plain"), "plain");
}

TEST(StringUtilsFormat, LongResultsAreCutTo102399Characters) {
    const std::string longText(200000, 'x');
    const std::string result = StringUtils::format("%s!", longText.c_str());
    // The formatted text would be 200001 characters, 200000 x's and the '!', yet only 102399 come
    // back, so the front is kept, the rest including the '!' is dropped, and the call still
    // succeeds.
    EXPECT_EQ(result.size(), 102399u);
    EXPECT_EQ(result.find_first_not_of('x'), std::string::npos);
}

TEST(StringUtilsUTF8ToUTF16, StrictConversionTable) {
    using namespace std::string_literals;
    // Each row gives an input, whether conversion should succeed and the UTF-16 expected on
    // success. The s suffix on the embedded-zero row keeps all three bytes inside the std::string,
    // so stopping at the zero is really tested.
    const struct {
        std::string utf8;
        bool ok;
        std::u16string expected;
    } cases[] = {
        {"", true, u""},
        {"A", true, u"A"},
        {"\xE4\xB8\xAD", true, u"\u4E2D"},
        {"\xF0\x9F\x98\x80", true, u"\xD83D\xDE00"},
        {"\xEF\xBF\xBF", true, u"\xFFFF"},
        {"\xF4\x8F\xBF\xBF", true, u"\xDBFF\xDFFF"},
        {"a\0b"s, true, u"a"},            // a zero character ends the text
        {"\xC0\x80", false, u""},         // overlong
        {"\xE0\x80\x80", false, u""},     // overlong
        {"\xED\xA0\x80", false, u""},     // surrogate
        {"\xF4\x90\x80\x80", false, u""}, // past U+10FFFF
        {"\xF5\x80\x80\x80", false, u""},
        {"\x80", false, u""},            // lone continuation
        {"\xE4\xB8", false, u""},        // cut off
        {"ok \xE4\xB8\x41", false, u""}, // bad continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        std::u16string out = u"before";
        EXPECT_EQ(StringUtils::UTF8ToUTF16(c.utf8, out), c.ok);
        // A failing row must find the seed untouched, so a refused input may not leave partial
        // output in out.
        EXPECT_EQ(out, c.ok ? c.expected : u"before");
    }
}

// The mirror table for the opposite direction; the two byte-order-mark rows show that the mark is
// consumed and that a swapped mark makes the following unit read with its bytes swapped.
TEST(StringUtilsUTF16ToUTF8, StrictConversionTable) {
    const struct {
        std::u16string utf16;
        bool ok;
        std::string expected;
    } cases[] = {
        {u"", true, ""},
        {u"\xFFFE\x4100", true, "A"}, // other byte order
        {u"\xFEFF\x0041", true, "A"}, // byte-order mark dropped
        {u"\x00E9", true, "\xC3\xA9"},
        {u"\x4E2D", true, "\xE4\xB8\xAD"},
        {u"\xD83D\xDE00", true, "\xF0\x9F\x98\x80"},
        {u"\xDC00", false, ""},       // lone low surrogate
        {u"A\xD83D", false, ""},      // high surrogate at the end
        {u"\xD83D\x0041", false, ""}, // high surrogate without its pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.expected));
        std::string out = "before";
        EXPECT_EQ(StringUtils::UTF16ToUTF8(c.utf16, out), c.ok);
        // Unlike the other direction, out is compared in every row and failing rows expect an
        // empty string, so a refused input clears the seeded "before" here.
        EXPECT_EQ(out, c.expected);
    }
}

// ASSERT stops at the first failed step, because the next step would work on an unfinished result;
// a full round trip must reproduce the original bytes exactly.
TEST(StringUtilsUTF16ToUTF8, MixedTextRoundTrips) {
    const std::string text = "\xE5\xAE\x8B\xE4\xBD\x93 Verdana \xF0\x9F\x98\x80 \xC3\xA9";
    std::u16string utf16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(text, utf16));
    std::string back;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, back));
    EXPECT_EQ(back, text);
}

// Each row names one code unit and whether isUnicodeSpace and isCJKUnicode should accept it.
// Neighbours such as 0x2FDF and 0x2FE0, or 0x9FBF and 0x9FC0, sit on either side of a range edge,
// and 0x3000 is the only row both accept.
TEST(StringUtilsClasses, RangeBoundaries) {
    const struct {
        char16_t ch;
        bool space;
        bool cjk;
    } cases[] = {
        {0x0008, false, false}, {0x0009, true, false},  {0x000D, true, false},  {0x000E, false, false},
        {0x0020, true, false},  {0x0085, true, false},  {0x00A0, true, false},  {0x1680, true, false},
        {0x1FFF, false, false}, {0x2000, true, false},  {0x200A, true, false},  {0x200B, false, false},
        {0x2028, true, false},  {0x2029, true, false},  {0x202F, true, false},  {0x205F, true, false},
        {0x3000, true, true},   {u'A', false, false},   {0x2E7F, false, false}, {0x2E80, false, true},
        {0x2FDF, false, true},  {0x2FE0, false, false}, {0x2FF0, false, true},  {0x30FF, false, true},
        {0x3100, false, true},  {0x31BF, false, true},  {0x31C0, false, true},  {0x4DFF, false, true},
        {0x4E00, false, true},  {0x9FBF, false, true},  {0x9FC0, false, false}, {0xABFF, false, false},
        {0xAC00, false, true},  {0xD7AF, false, true},  {0xD7B0, false, false}, {0xF8FF, false, false},
        {0xF900, false, true},  {0xFAFF, false, true},  {0xFB00, false, false}, {0xFE2F, false, false},
        {0xFE30, false, true},  {0xFE4F, false, true},  {0xFE50, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(c.ch));
        EXPECT_EQ(StringUtils::isUnicodeSpace(c.ch), c.space);
        EXPECT_EQ(StringUtils::isCJKUnicode(c.ch), c.cjk);
    }
}

// The rows show that the trailing run may mix space kinds, such as an ASCII space then 0x3000,
// that a leading space survives, and that an all-space or empty vector ends empty.
TEST(StringUtilsUTF16Vector, TrimRemovesOnlyTheTrailingRunOfSpaces) {
    using Units = std::vector<char16_t>;
    const struct {
        Units in;
        Units out;
    } cases[] = {
        {{u'A', u' ', u'B', u' ', 0x3000}, {u'A', u' ', u'B'}},
        {{u' ', u'A'}, {u' ', u'A'}},
        {{u' ', 0x2028, u'\t'}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Units units = c.in;
        StringUtils::trimUTF16Vector(units);
        EXPECT_EQ(units, c.out);
    }
}

// The result is the index of the last unit that differs from the given one, or -1 when every unit
// matches or the vector is empty: for {a, b, b} and b, the scan from the end passes two b's and
// stops at index 0.
TEST(StringUtilsUTF16Vector, IndexOfLastNotChar16) {
    using Units = std::vector<char16_t>;
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16(Units{u'a', u'b', u'b'}, u'b'), 0);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16(Units{u'a', u'b'}, u'a'), 1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16(Units{u'b', u'b'}, u'b'), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16(Units{}, u'b'), -1);
}
