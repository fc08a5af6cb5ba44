/*
 * Exercises FreeType glyph loading, the font atlas that packs those glyphs into pages, the fixed
 * glyph sets and the distance-field builder. Atlas tests take an atlas from FontAtlasCache and
 * call prepareLetters to rasterise and place letters. They then read each FontLetterDefinition
 * back with findLetter, check its page, origin and size against the packing rules, and release the
 * atlas. FontFreeType tests create a face directly, inspect what renderGlyph and the kerning query
 * return, and drop it with release().
 */
#include "ember/text/FontFreeType.h"

#include "ember/foundation/utils/StringUtils.h"
#include "ember/text/DistanceField.h"
#include "ember/text/FontAtlas.h"
#include "ember/text/FontAtlasCache.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

class FontFreeTypeTest : public test::TextTest {
protected:
    // Every atlas here comes from the fixture's DejaVu Sans face with a dynamic glyph set and no
    // custom glyph list. Callers hand the pointer back to FontAtlasCache::releaseAtlas when done.
    FontAtlas* atlas(int size, int outline = 0, bool distanceField = false) {
        return FontAtlasCache::atlasForTTF(
            TTFConfig(test::kDejaVuSans, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline));
    }
};

TEST(GlyphCollectionTest, FixedSetsHoldTheirCharactersInOrder) {
    std::u16string nehe, ascii;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::GLYPHS_NEHE, nehe));
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::GLYPHS_ASCII, ascii));
    // The NEHE set is the 94 printable characters from '!' to '~' in code order, with the space
    // appended last: 94 + 1 = 95, so '~' sits at 93 and the space at 94.
    ASSERT_EQ(nehe.size(), 95u);
    EXPECT_EQ(nehe[0], u'!');
    EXPECT_EQ(nehe[93], u'~');
    EXPECT_EQ(nehe[94], u' ');
    // The ASCII set opens with 94 printable characters whose first three run quote, bang, hash
    // rather than code order. Then come the 94 characters U+00A1 to U+00FE at indices 94 to 187,
    // then the space: 94 + 94 + 1 = 189.
    ASSERT_EQ(ascii.size(), 189u);
    EXPECT_EQ(ascii.substr(0, 3), u"\"!#");
    EXPECT_EQ(ascii[93], u'~');
    EXPECT_EQ(ascii[94], u'\u00A1');
    EXPECT_EQ(ascii[187], u'\u00FE');
    EXPECT_EQ(ascii[188], u' ');
}

TEST_F(FontFreeTypeTest, LettersArePackedRowByRowWithAGapAndSpacesTakeNoImage) {
    FontAtlas* fonts = atlas(20);
    ASSERT_NE(fonts, nullptr);
    ASSERT_TRUE(fonts->prepareLetters(u"A"));
    FontLetterDefinition a;
    ASSERT_TRUE(fonts->findLetter(u'A', a));
    EXPECT_TRUE(a.valid);
    EXPECT_GT(a.width, 0);
    EXPECT_GT(a.height, 0);
    EXPECT_GT(a.xAdvance, 0);
    EXPECT_EQ(a.u, 0);
    EXPECT_EQ(a.v, 0);
    // The packer leaves a one-pixel gap after each image, so once A is placed at (0, 0) the row's
    // next origin is A's width plus one.
    EXPECT_EQ(fonts->getCurrentPageOrigX(), a.width + 1);

    ASSERT_TRUE(fonts->prepareLetters(u" B"));
    FontLetterDefinition space, b;
    ASSERT_TRUE(fonts->findLetter(u' ', space));
    ASSERT_TRUE(fonts->findLetter(u'B', b));
    EXPECT_TRUE(space.valid);
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
    // The space moved the origin by one pixel.
    EXPECT_EQ(b.u, a.width + 1 + 1);

    // A glyph the face lacks is a letter that cannot be shown.
    ASSERT_TRUE(fonts->prepareLetters(u"\uE000"));
    FontLetterDefinition missing;
    // The lookup still succeeds: the letter is recorded, flagged invalid and given no advance.
    ASSERT_TRUE(fonts->findLetter(u'\uE000', missing));
    EXPECT_FALSE(missing.valid);
    EXPECT_EQ(missing.xAdvance, 0);
    FontAtlasCache::releaseAtlas(fonts);
}

TEST_F(FontFreeTypeTest, FullRowsWrapAndFullPagesOpenTheNext) {
    FontAtlas* fonts = atlas(120);
    ASSERT_NE(fonts, nullptr);
    const float lineHeight = fonts->getLineHeight();
    // At 120 points a line is over 100 pixels, so the 26 capitals cannot share one page row and
    // must both wrap and spill onto a second page.
    ASSERT_GT(lineHeight, 100);
    std::u16string text;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        text += c;
    ASSERT_TRUE(fonts->prepareLetters(text));

    // Walk the letters in order: each is right of the previous one, or
    // starts a row one line lower, or starts the next page at its corner.
    float x = 0, y = 0;
    // Alongside x and y, which hold the next origin on the current row and that row's top, page
    // tracks the previous letter's page; both flags must be set by the end of the walk.
    int page = 0;
    bool wrapped = false, flipped = false;
    for (char16_t c : text) {
        FontLetterDefinition letter;
        ASSERT_TRUE(fonts->findLetter(c, letter));
        if (letter.pageIndex != page) {
            EXPECT_EQ(letter.pageIndex, page + 1);
            EXPECT_EQ(letter.u, 0);
            EXPECT_EQ(letter.v, 0);
            page = letter.pageIndex;
            flipped = true;
        } else if (letter.v != y) {
            EXPECT_EQ(letter.v, y + lineHeight) << char(c);
            EXPECT_EQ(letter.u, 0);
            EXPECT_GT(x + letter.width, FontAtlas::PAGE_SIZE) << char(c);
            wrapped = true;
        } else {
            EXPECT_EQ(letter.u, x) << char(c);
        }
        EXPECT_LE(letter.u + letter.width, FontAtlas::PAGE_SIZE);
        EXPECT_LE(letter.v + letter.height, FontAtlas::PAGE_SIZE);
        x = letter.u + letter.width + 1;
        y = letter.v;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(flipped);
    EXPECT_EQ(fonts->getPageCount(), page + 1);
    FontAtlasCache::releaseAtlas(fonts);
}

TEST_F(FontFreeTypeTest, GlyphsTallerThanTheRestOfAPageNeverWritePastIt) {
    // At 400 points a line is taller than a page is high, and with distance
    // fields the padding is not part of the line height: every copy stays
    // inside the page (the sanitizer watches the page buffer).
    struct Case {
        int size;
        bool distanceField;
        int outline;
    };
    // Each case makes glyphs large enough that a letter may not fit below the current row. The
    // seven letters mix an accented capital, descenders and a tall bar, and every placement must
    // stay within PAGE_SIZE.
    for (const Case& c : {Case{400, false, 0}, Case{700, false, 0}, Case{200, false, 8}}) {
        FontAtlas* fonts = atlas(c.size, c.outline, c.distanceField);
        ASSERT_NE(fonts, nullptr);
        std::vector<std::string> lines;
        lines = logged([&] { EXPECT_TRUE(fonts->prepareLetters(u"\u00C5g|W\u00C7jQ")); });
        for (char16_t code : std::u16string(u"\u00C5g|W\u00C7jQ")) {
            FontLetterDefinition letter;
            ASSERT_TRUE(fonts->findLetter(code, letter));
            EXPECT_TRUE(letter.valid);
            EXPECT_LE(letter.u + letter.width, FontAtlas::PAGE_SIZE) << c.size;
            EXPECT_LE(letter.v + letter.height, FontAtlas::PAGE_SIZE) << c.size;
        }
        FontAtlasCache::releaseAtlas(fonts);
    }
    // Distance fields are made at a fixed size and padded by 3 pixels a side.
    FontAtlas* fields = atlas(30, 0, true);
    ASSERT_NE(fields, nullptr);
    ASSERT_TRUE(fields->prepareLetters(u"Hg"));
    FontLetterDefinition h;
    ASSERT_TRUE(fields->findLetter(u'H', h));
    // Top and bottom padding add 2 × 3 = 6 rows; the bound of 36 is 30 plus those six.
    EXPECT_GT(h.height, 36);
    FontAtlasCache::releaseAtlas(fields);
}

TEST_F(FontFreeTypeTest, OutlinedGlyphsCarryOutlineAndGlyphInTwoChannels) {
    // The same face and size with and without a 3-pixel outline, so every difference checked below
    // comes from the outline.
    FontFreeType* plain = FontFreeType::create(test::kDejaVuSans, 40, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* outlined =
        FontFreeType::create(test::kDejaVuSans, 40, GlyphCollection::DYNAMIC, nullptr, false, 3);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    long pw = 0, ph = 0, ow = 0, oh = 0;
    Rect pr, orect;
    int pa = 0, oa = 0;
    ASSERT_NE(plain->renderGlyph(u'O', pw, ph, pr, pa), nullptr);
    const unsigned char* image = outlined->renderGlyph(u'O', ow, oh, orect, oa);
    ASSERT_NE(image, nullptr);
    // The outline widens the advance by 3 pixels on each side: 2 × 3 = 6.
    EXPECT_EQ(oa, pa + 6);
    EXPECT_GE(ow, pw + 4);
    EXPECT_GE(oh, ph + 4);
    // The outline covers the corner-to-centre band where the glyph is empty:
    // first channel inked beyond the glyph's own ink in the second.
    int outlineOnly = 0, glyphInk = 0;
    // The outlined image has two bytes per pixel and ow × oh pixels in all. Byte 2i is pixel i's
    // outline channel and byte 2i + 1 its glyph channel.
    for (long i = 0; i < ow * oh; ++i) {
        if (image[i * 2] > 128 && image[i * 2 + 1] == 0) ++outlineOnly;
        if (image[i * 2 + 1] > 128) ++glyphInk;
    }
    EXPECT_GT(outlineOnly, 100);
    EXPECT_GT(glyphInk, 100);
    EXPECT_EQ(outlined->getFontMaxHeight(), plain->getFontMaxHeight());
    plain->release();
    outlined->release();
}

TEST_F(FontFreeTypeTest, KerningOfAPairGoesToItsSecondLetter) {
    FontFreeType* font = FontFreeType::create(test::kDejaVuSans, 40, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    int count = 0;
    // The result has one entry per letter, entry i being the kerning applied before letter i. The
    // first letter has no left neighbour, so its entry is 0.
    int* kernings = font->getHorizontalKerningForTextUTF16(u"AV", count);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_EQ(kernings[1], font->kerningForPair(u'A', u'V'));
    delete[] kernings;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
    font->release();
}

TEST(DistanceFieldTest, InsideIsAboveTheEdgeAndFarOutsideIsZero) {
    // A 20 x 20 filled square with soft one-pixel borders.
    const int side = 20;
    // Rows and columns 2 to 17 are inked: the outer ring of that 16 × 16 block is 128, a
    // half-covered edge, and its inside is 255.
    std::vector<unsigned char> square(side * side, 0);
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            square[y * side + x] = (x == 2 || x == 17 || y == 2 || y == 17) ? 128 : 255;
    const std::vector<unsigned char> field = makeDistanceField(square.data(), side, side);
    // The field pads the source by 3 pixels on every side: 20 + 2 × 3 = 26 per side.
    const int w = side + 6;
    ASSERT_EQ(field.size(), static_cast<size_t>(w * w));
    // at reads the field at source coordinates, shifting both by the padding of 3.
    auto at = [&](int x, int y) { return static_cast<int>(field[static_cast<size_t>((y + 3) * w + x + 3)]); };
    EXPECT_GT(at(10, 10), 200);       // deep inside
    EXPECT_NEAR(at(2, 10), 128, 12);  // on the edge
    EXPECT_LT(at(0, 10), 128);        // just outside
    EXPECT_LT(field[0], 32);          // far corner, 7 pixels out
    EXPECT_GT(at(10, 10), at(5, 10)); // rising inwards
    EXPECT_TRUE(makeDistanceField(square.data(), 0, 5).empty());
}

} // namespace
} // namespace ember
