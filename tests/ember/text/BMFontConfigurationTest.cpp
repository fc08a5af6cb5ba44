/*
 * Tests the parsing of bitmap-font descriptions and what is built on them. A fixture font is
 * written in text and binary form with the FntFixture helpers. summary() flattens each parsed
 * configuration into one string, so the two forms and each text edge case compare as plain
 * strings. Further tests feed malformed binary blocks and unreadable files and expect null with
 * one log line. Others check that a parsed description is cached by file name until purged, and
 * build an atlas and kerning array from it once its page image exists.
 */
#include "ember/text/BMFontConfiguration.h"

#include "ember/text/FontAtlas.h"
#include "ember/text/FontAtlasCache.h"
#include "ember/text/FontFNT.h"
#include "tests/ember/text/FntFixture.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

using test::FntFont;

// Three characters: one with a negative x offset and one at 0x4E00 (19968), a code wider than a
// byte. One directional kerning pair follows, and the four padding values differ so a swapped
// order would show.
FntFont sampleFont() {
    FntFont font;
    font.lineHeight = 18;
    font.padding[0] = 1, font.padding[1] = 2, font.padding[2] = 3, font.padding[3] = 4;
    font.page = "sample.png";
    font.chars = {
        {65, 0, 0, 10, 12, 1, 2, 11}, {86, 10, 0, 9, 12, -1, 2, 10}, {0x4E00, 20, 0, 16, 16, 0, 0, 17}};
    font.kernings = {{65, 86, -2}};
    return font;
}

class BMFontConfigurationTest : public test::TextTest {
protected:
    // A name already parsed may be served from the description cache rather than from the freshly
    // written bytes, so tests use distinct names or purge first.
    BMFontConfiguration* load(const std::string& name, const std::string& bytes) {
        writeFile(name, bytes);
        return BMFontConfiguration::create(name);
    }
};

// What a configuration holds, in one line, for comparing the two forms.
std::string summary(const BMFontConfiguration& c) {
    // Padding is listed top, right, bottom, left; rectangle parts are cast to int so float
    // formatting cannot make two equal fonts differ.
    std::string out = "line " + std::to_string(c.getLineHeight()) + " pad " +
                      std::to_string(c.getPadding().top) + "," + std::to_string(c.getPadding().right) + "," +
                      std::to_string(c.getPadding().bottom) + "," + std::to_string(c.getPadding().left) +
                      " |";
    for (const BMFontCharDef& d : c.getFontDefinitions()) {
        out += " " + std::to_string(d.charId) + ":" + std::to_string(static_cast<int>(d.rect.origin.x)) +
               "," + std::to_string(static_cast<int>(d.rect.origin.y)) + "," +
               std::to_string(static_cast<int>(d.rect.size.width)) + "x" +
               std::to_string(static_cast<int>(d.rect.size.height)) + "/" + std::to_string(d.xOffset) + "," +
               std::to_string(d.yOffset) + "," + std::to_string(d.xAdvance);
    }
    // Kerning is looked up in both orders because a pair applies only from first to second: the
    // sample gives AV -2 but VA 0.
    out +=
        " | AV " + std::to_string(c.kerningAmount(65, 86)) + " VA " + std::to_string(c.kerningAmount(86, 65));
    return out;
}

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsGiveTheSameFont) {
    const FntFont font = sampleFont();
    BMFontConfiguration* text = load("fonts/sample.fnt", test::fntText(font));
    BMFontConfiguration* binary = load("fonts/sample-bin.fnt", test::fntBinary(font));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    const std::string expected =
        "line 18 pad 1,2,3,4 | 65:0,0,10x12/1,2,11 86:10,0,9x12/-1,2,10 19968:20,0,16x16/0,0,17 | AV -2 VA 0";
    EXPECT_EQ(summary(*text), expected);
    EXPECT_EQ(summary(*binary), expected);
    // The page image lies beside the description.
    EXPECT_EQ(text->getPageImagePath(), "fonts/sample.png");
    // The page file name is taken relative to the description's folder, so "sample.png" under
    // "fonts/" becomes "fonts/sample.png" in both forms.
    EXPECT_EQ(binary->getPageImagePath(), "fonts/sample.png");
}

TEST_F(BMFontConfigurationTest, TextLinesAsTheFormReadsThem) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string head =
        "common lineHeight=20 base=1 scaleW=8 scaleH=8 pages=1\npage id=0 file=\"p.png\"\n";
    // Case 2 shows a "chars count" line is skipped, and case 3 that a repeated id keeps its first
    // position but takes the later values. Case 5 shows each offset wrapping into a signed 16-bit
    // value: 70000 − 65536 = 4464, −40000 + 65536 = 25536, and 65535 reads as −1.
    const Case cases[] = {
        {"no final line feed loses the last line",
         head + "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\nkerning first=65 "
                "second=66 amount=3",
         "line 20 pad 0,0,0,0 | 65:1,2,3x4/5,6,7 | AV 0 VA 0"},
        {"a chars count line is not a character",
         head + "chars count=1\nchar id=66 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=2\n",
         "line 20 pad 0,0,0,0 | 66:1,1,1x1/0,0,2 | AV 0 VA 0"},
        {"a later definition of an id replaces the earlier in place",
         head + "char id=65 x=1 y=1 width=1 height=1\nchar id=86 x=2 y=2 width=2 height=2\nchar id=65 x=9 "
                "y=9 width=9 height=9\n",
         "line 20 pad 0,0,0,0 | 65:9,9,9x9/0,0,0 86:2,2,2x2/0,0,0 | AV 0 VA 0"},
        {"missing keys keep their values; junk numbers read as far as they go",
         head + "char id=65 x=abc width=5\n", "line 20 pad 0,0,0,0 | 65:0,0,5x0/0,0,0 | AV 0 VA 0"},
        {"offsets wrap as 16-bit values", head + "char id=65 xoffset=70000 yoffset=-40000 xadvance=65535\n",
         "line 20 pad 0,0,0,0 | 65:0,0,0x0/4464,25536,-1 | AV 0 VA 0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name so a description cached from an earlier case is not
        // returned.
        BMFontConfiguration* configuration = load("case" + std::to_string(n++) + ".fnt", c.text);
        ASSERT_NE(configuration, nullptr) << c.name;
        EXPECT_EQ(summary(*configuration), c.expected) << c.name;
    }
}

TEST_F(BMFontConfigurationTest, KerningKeysUseSixteenBitsOfEachCode) {
    // The lone "char id=65" line is needed because a description with no characters yields null.
    BMFontConfiguration* configuration =
        load("k.fnt", "common lineHeight=9\nchar id=65\nkerning first=40000 second=65601 amount=4\n");
    ASSERT_NE(configuration, nullptr);
    // 65601 is 0x10041: its low 16 bits are 'A'.
    EXPECT_EQ(configuration->kerningAmount(40000, 65), 4);
    // Only the stored pair matches; the same first code with a different second code gives 0.
    EXPECT_EQ(configuration->kerningAmount(40000, 66), 0);
}

TEST_F(BMFontConfigurationTest, MalformedBinaryBlocksAreReadWithinTheirSize) {
    // Every case must parse without reading outside the bytes given (the
    // sanitizer watches) and keep only what lies wholly inside.
    const std::string chars = [] {
        // One whole character record: a 4-byte id plus 16 more bytes make 20, the record size
        // fntBinary writes.
        std::string body;
        test::putU32(body, 65);
        body += std::string(16, '\1');
        return body;
    }();
    auto block = [](int type, const std::string& body) {
        std::string out;
        test::putBlock(out, type, body);
        return out;
    };
    // Unlike block, this writes a header whose size need not match the body, so it can describe a
    // block longer than the bytes present.
    auto withSize = [](int type, uint32_t size, const std::string& body) {
        std::string out(1, static_cast<char>(type));
        test::putU32(out, size);
        return out + body;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool hasCharacters;
    };
    // A block running past the end is dropped whole, so no characters remain. A trailing
    // three-byte header too short to read is ignored. "chars + abc" keeps its one whole record and
    // drops the three spare bytes, while "abc" alone holds no record.
    const Case cases[] = {
        {"an info block too short for its padding", "BMF\3" + block(1, "abcde") + block(4, chars), true},
        {"a common block of one byte", "BMF\3" + block(2, "x") + block(4, chars), true},
        {"a page name without its terminator", "BMF\3" + block(3, "page.png") + block(4, chars), true},
        {"a block running past the end", "BMF\3" + withSize(4, 0xFFFFFFFFu, chars), false},
        {"a truncated block header", "BMF\3" + block(4, chars) + std::string("\4\1\0", 3), true},
        {"a chars block that is not whole records", "BMF\3" + block(4, chars + "abc"), true},
        {"a chars block shorter than a record", "BMF\3" + block(4, "abc"), false},
        {"nothing after the signature", "BMF", false},
    };
    for (const Case& c : cases) {
        BMFontConfiguration* configuration = nullptr;
        const auto lines = logged([&] {
            writeFile("bad.fnt", c.bytes);
            // Every case reuses "bad.fnt", so the cached description must be purged before each
            // create.
            purgeFntConfigurations();
            configuration = BMFontConfiguration::create("bad.fnt");
        });
        // A non-null result has exactly one character and logs nothing; a null result logs exactly
        // one line.
        EXPECT_EQ(configuration != nullptr, c.hasCharacters) << c.name;
        if (configuration) {
            EXPECT_EQ(configuration->getCharacterSet().size(), 1u) << c.name;
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            EXPECT_EQ(lines.size(), 1u) << c.name;
        }
    }
}

TEST_F(BMFontConfigurationTest, UnreadableDescriptionsGiveNullAndOneLogLine) {
    struct Case {
        const char* name;
        const char* file;
        bool exists;
        std::string contents;
        const char* reason;
    };
    // The zero-byte case uses an explicit length so the leading NUL stays in the contents; the
    // "char" line after it still yields no characters.
    const Case cases[] = {
        {"missing", "missing.fnt", false, "", "missing or empty"},
        {"empty", "empty.fnt", true, "", "missing or empty"},
        {"no characters", "none.fnt", true, "info face=\"x\"\ncommon lineHeight=10\n",
         "defines no characters"},
        {"starts with a zero byte", "zero.fnt", true, std::string("\0char id=65\n", 12),
         "defines no characters"},
    };
    for (const Case& c : cases) {
        if (c.exists) writeFile(c.file, c.contents);
        BMFontConfiguration* configuration = nullptr;
        const auto lines = logged([&] { configuration = loadFntConfiguration(c.file); });
        EXPECT_EQ(configuration, nullptr) << c.name;
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // The single log line must name both the file and the reason.
        EXPECT_NE(lines[0].find(c.file), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

TEST_F(BMFontConfigurationTest, SameFileIsParsedOnce) {
    writeFile("once.fnt", test::fntText(sampleFont()));
    BMFontConfiguration* first = loadFntConfiguration("once.fnt");
    ASSERT_NE(first, nullptr);
    // A changed file is not read again while the description is cached.
    writeFile("once.fnt", "garbage");
    EXPECT_EQ(loadFntConfiguration("once.fnt"), first);
    EXPECT_EQ(cachedFntConfigurationCount(), 1u);
    // Purging the font data empties the description cache, so the next load reads "garbage" and
    // gets null.
    FontFNT::purgeCachedData();
    EXPECT_EQ(cachedFntConfigurationCount(), 0u);
    EXPECT_EQ(loadFntConfiguration("once.fnt"), nullptr);
}

TEST_F(BMFontConfigurationTest, FontLettersKerningsAndMissingPageImage) {
    const FntFont font = sampleFont();
    writeFile("sample.fnt", test::fntText(font));
    // No page image yet: the font cannot be made, and says why once.
    FontFNT* missing = nullptr;
    auto lines = logged([&] { missing = FontFNT::create("sample.fnt"); });
    EXPECT_EQ(missing, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sample.png"), std::string::npos) << lines[0];

    writePng("sample.png", 64, 32, [](int, int) { return Color4B(255, 255, 255, 255); });
    // The Vec2 is added to each glyph's image position. V sits at x 10, y 0 in the description and
    // comes out as u 12, v 3, while width, offset and advance keep their values.
    FontAtlas* atlas = FontAtlasCache::atlasForFNT("sample.fnt", Vec2(2, 3));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 18);
    ASSERT_NE(atlas->getPageTexture(0), nullptr);
    FontLetterDefinition v;
    ASSERT_TRUE(atlas->findLetter(u'V', v));
    EXPECT_EQ(v.u, 12);
    EXPECT_EQ(v.v, 3);
    EXPECT_EQ(v.width, 9);
    EXPECT_EQ(v.offsetX, -1);
    EXPECT_EQ(v.xAdvance, 10);
    EXPECT_TRUE(v.valid);
    FontLetterDefinition b;
    // 'B' is not defined, so the lookup fails and the definition is left marked invalid.
    EXPECT_FALSE(atlas->findLetter(u'B', b));
    EXPECT_FALSE(b.valid);

    // The pair's kerning goes to its first letter.
    int count = 0;
    // The array has one entry per character and is owned by the caller, hence delete[]. A→V puts
    // −2 at index 0, while V→A and the last letter give 0. Empty text gives no array and a count
    // of 0.
    int* kernings = atlas->getFont()->getHorizontalKerningForTextUTF16(u"AVA", count);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(kernings, kernings + 3), (std::vector<int>{-2, 0, 0}));
    delete[] kernings;
    EXPECT_EQ(atlas->getFont()->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
}

} // namespace
} // namespace ember
