/*
 * Tests char-map atlases, cut from an image as a grid of equal cells whose codes count up from a
 * start code, row by row. An atlas comes either from an image plus cell size and start, or from a
 * property list giving image name, cell size and first code. The tests check cell positions and
 * the refusal of bad sizes and missing files with one log line. They also check that the image
 * name resolves relative to the property list and inside the bundle, and that start codes wrap to
 * 16 bits.
 */
#include "ember/text/FontCharMap.h"

#include "ember/text/FontAtlas.h"
#include "ember/text/FontAtlasCache.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ember {
namespace {

class FontCharMapTest : public test::TextTest {};

TEST_F(FontCharMapTest, GridOfCellsDefinesCodesRowByRow) {
    writePng("digits.png", 256, 64, [](int, int) { return Color4B(255, 255, 255, 255); });
    // 256 by 64 with 16-pixel cells gives 16 columns and 4 rows: 64 letters, codes 32 to 95.
    FontAtlas* atlas = FontAtlasCache::atlasForCharMap("digits.png", 16, 16, 32);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 64u);
    EXPECT_EQ(atlas->getLineHeight(), 16);
    struct Case {
        char16_t code;
        float u, v;
    };
    // Code 47 is cell 15, column 15, so u 240; code 48 starts row 1 at v 16; code 95 is cell 63,
    // so u 240, v 48.
    for (const Case& c : {Case{32, 0, 0}, Case{47, 240, 0}, Case{48, 0, 16}, Case{95, 240, 48}}) {
        FontLetterDefinition letter;
        ASSERT_TRUE(atlas->findLetter(c.code, letter)) << int(c.code);
        EXPECT_EQ(letter.u, c.u) << int(c.code);
        EXPECT_EQ(letter.v, c.v) << int(c.code);
        EXPECT_EQ(letter.width, 16);
        EXPECT_EQ(letter.xAdvance, 16);
        EXPECT_TRUE(letter.valid);
    }
    FontLetterDefinition none;
    // 96 is one past the last cell.
    EXPECT_FALSE(atlas->findLetter(96, none));
    // Cells have no kerning.
    int count = 0;
    // The array holds one entry per character and is deleted by the caller.
    int* kernings = atlas->getFont()->getHorizontalKerningForTextUTF16(u"ab", count);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kernings[0] + kernings[1], 0);
    delete[] kernings;
    FontAtlasCache::releaseAtlas(atlas);
}

TEST_F(FontCharMapTest, CellsOfNoSizeAndMissingImagesAreRefusedWithOneLogLine) {
    writePng("cells.png", 32, 32, [](int, int) { return Color4B(255, 255, 255, 255); });
    writeFile("zero.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>textureFilename</key><string>cells.png</string>
<key>itemWidth</key><integer>0</integer>
<key>itemHeight</key><integer>8</integer>
<key>firstChar</key><integer>48</integer>
</dict></plist>
)");
    struct Case {
        const char* name;
        std::function<FontAtlas*()> make;
        const char* mentions;
    };
    // The null-texture case names nothing to look for, so only its null result is checked, not its
    // log.
    const Case cases[] = {
        {"zero width", [] { return FontAtlasCache::atlasForCharMap("cells.png", 0, 8, 48); }, "cells.png"},
        {"negative height", [] { return FontAtlasCache::atlasForCharMap("cells.png", 8, -8, 48); },
         "cells.png"},
        {"zero width in a property list", [] { return FontAtlasCache::atlasForCharMap("zero.plist"); },
         "zero.plist"},
        {"missing image", [] { return FontAtlasCache::atlasForCharMap("none.png", 8, 8, 48); }, "none.png"},
        {"missing property list", [] { return FontAtlasCache::atlasForCharMap("none.plist"); }, "none.plist"},
        {"null texture",
         [] { return FontAtlasCache::atlasForCharMap(static_cast<Texture2D*>(nullptr), 8, 8, 48); }, nullptr},
    };
    for (const Case& c : cases) {
        // A non-null start value makes the null check fail unless the maker actually ran and
        // returned null.
        FontAtlas* atlas = reinterpret_cast<FontAtlas*>(1);
        const auto lines = logged([&] { atlas = c.make(); });
        EXPECT_EQ(atlas, nullptr) << c.name;
        if (c.mentions) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_NE(lines[0].find(c.mentions), std::string::npos) << lines[0];
        }
    }
    // No refused request leaves an entry in the cache.
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

TEST_F(FontCharMapTest, PropertyListNamesImageBesideIt) {
    writePng("maps/cells.png", 32, 16, [](int, int) { return Color4B(255, 255, 255, 255); });
    writeFile("maps/cells.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>textureFilename</key><string>cells.png</string>
<key>itemWidth</key><integer>8</integer>
<key>itemHeight</key><integer>8</integer>
<key>firstChar</key><integer>48</integer>
</dict></plist>
)");
    // The image name is read relative to the property list's folder, so "cells.png" means
    // "maps/cells.png".
    FontAtlas* atlas = FontAtlasCache::atlasForCharMap("maps/cells.plist");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 8u); // 4 columns, 2 rows
    FontLetterDefinition last;
    // '7' is code 55, cell 7 of a 4-column grid: column 3, row 1, so u 24, v 8.
    EXPECT_TRUE(atlas->findLetter(u'7', last));
    EXPECT_EQ(last.u, 24);
    EXPECT_EQ(last.v, 8);
    FontAtlasCache::releaseAtlas(atlas);
}

// The image a property list names may lie anywhere in the bundle, never
// outside it.
TEST_F(FontCharMapTest, PropertyListImagesOutsideTheBundleAreRefusedWithOneLogLine) {
    const auto cells = [](int, int) { return Color4B(255, 255, 255, 255); };
    writePng("images/cells.png", 32, 16, cells);
    // Written one level above the bundle root; from maps/ it is reached as "../../outside.png".
    writePng("../outside.png", 32, 16, cells);
    struct Case {
        const char* image;
        bool loads;
    };
    // The first two paths both normalize to images/cells.png. The last two end one level above the
    // root, the fourth only after first entering images.
    const Case cases[] = {
        {"../images/cells.png", true},
        {"./.././images//cells.png", true},
        {"../../outside.png", false},
        {"../images/../../outside.png", false},
    };
    for (const Case& c : cases) {
        writeFile("maps/cells.plist", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>textureFilename</key><string>)") + c.image +
                                          R"(</string>
<key>itemWidth</key><integer>8</integer>
<key>itemHeight</key><integer>8</integer>
<key>firstChar</key><integer>48</integer>
</dict></plist>
)");
        FontAtlas* atlas = nullptr;
        const auto lines = logged([&] { atlas = FontAtlasCache::atlasForCharMap("maps/cells.plist"); });
        if (c.loads) {
            ASSERT_NE(atlas, nullptr) << c.image;
            EXPECT_EQ(atlas->getLetterCount(), 8u) << c.image;
            EXPECT_TRUE(lines.empty()) << c.image;
            FontAtlasCache::releaseAtlas(atlas);
        } else {
            EXPECT_EQ(atlas, nullptr) << c.image;
            ASSERT_EQ(lines.size(), 1u) << c.image;
            // The refusal is logged against the property list.
            EXPECT_NE(lines[0].find("maps/cells.plist"), std::string::npos) << lines[0];
        }
    }
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

// Codes are the low 16 bits of start + cell, for any start an int holds.
TEST_F(FontCharMapTest, StartCharactersNearTheIntLimitsWrapToTheLow16Bits) {
    // 32 by 16 with 8-pixel cells gives 4 columns and 2 rows, cells 0 to 7.
    writePng("cells.png", 32, 16, [](int, int) { return Color4B(255, 255, 255, 255); });
    struct Case {
        int start;
        char16_t code;
        float u, v;
    };
    // INT32_MAX − 2 has low bits 0xFFFD. Cell 2 is 0xFFFF at u 16, cell 3 wraps to 0x0000 at u 24,
    // and cell 7 is 0x0004 at column 3, row 1. INT32_MIN has low bits 0, so its cell 7 is 0x0007.
    const Case cases[] = {
        {INT32_MAX - 2, 0xFFFF, 16, 0},
        {INT32_MAX - 2, 0x0000, 24, 0},
        {INT32_MAX - 2, 0x0004, 24, 8},
        {INT32_MIN, 0x0007, 24, 8},
    };
    for (const Case& c : cases) {
        FontAtlas* atlas = FontAtlasCache::atlasForCharMap("cells.png", 8, 8, c.start);
        ASSERT_NE(atlas, nullptr) << c.start;
        EXPECT_EQ(atlas->getLetterCount(), 8u) << c.start;
        FontLetterDefinition letter;
        ASSERT_TRUE(atlas->findLetter(c.code, letter)) << c.start << " " << int(c.code);
        EXPECT_EQ(letter.u, c.u) << c.start << " " << int(c.code);
        EXPECT_EQ(letter.v, c.v) << c.start << " " << int(c.code);
        FontAtlasCache::releaseAtlas(atlas);
    }
}

} // namespace
} // namespace ember
