/*
 * Checks where Label places its letters, using a monospace bitmap font whose cells and advances
 * are 8 × 16 so every position is exact. layout turns a laid-out label into one string of lines,
 * letter positions and box size. GoldenLayouts compares that string for wrapping, alignment,
 * vertical clipping and kerning. Other tests cover kerning past the int range, logged missing
 * letters, reuse of letter sprites and their quads across text changes, a letter moving to another
 * atlas page, and the fallback to the system font when a file cannot be loaded.
 */
#include "ember/text/Label.h"

#include "ember/foundation/utils/StringUtils.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "tests/ember/text/FntFixture.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace ember {
namespace {

// These eight characters follow the Latin codes in the font, so their cells come after the Latin
// cells in the image.
const std::u16string kChinese = u"一二三四五六七八";

// Layout of atlas letters with a monospace bitmap font (8 x 16 cells,
// advance 8, line height 16), so every position is known exactly.
class LabelLayoutTest : public test::TextTest {
protected:
    void SetUp() override {
        test::TextTest::SetUp();
        if (IsSkipped()) return;
        test::FntFont font = test::monospaceFont("mono.png", kChinese);
        // The font kerns the pair A, V by -3; no other pair is kerned.
        font.kernings = {{u'A', u'V', -3}};
        writeFile("mono.fnt", test::fntText(font));
        writePng("mono.png", 128, 128, [](int x, int y) {
            const bool frame = x % 8 == 0 || x % 8 == 7 || y % 16 == 0 || y % 16 == 15;
            return frame ? Color4B(0, 0, 0, 0) : Color4B(255, 255, 255, 255);
        });
    }

    Label* monoLabel(const std::string& text, Size dimensions = Size::ZERO,
                     TextHAlignment h = TextHAlignment::LEFT, TextVAlignment v = TextVAlignment::TOP) {
        Label* label = Label::create();
        EXPECT_TRUE(label->setBMFontFilePath("mono.fnt"));
        label->setHorizontalAlignment(h);
        label->setVerticalAlignment(v);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return label;
    }

    // The laid-out text, line by line, each letter with the top-left corner
    // of its image: "ab|cd: a0,32 b8,32 c0,16 d8,16 / 16x32".
    static std::string layout(Label* label) {
        const Size size = label->getContentSize();
        std::string lines, letters;
        for (int i = 0; i < label->getStringLength(); ++i) {
            Sprite* letter = label->getLetter(i);
            // An index with no sprite is written as '|': a line feed, a dropped space at a line's
            // end, a missing letter or a line clipped by the height.
            if (!letter) {
                lines += '|';
                continue;
            }
            const Rect rect = letter->getTextureRect();
            const Vec2 centre = letter->getPosition();
            char text[48];
            // Sprite positions are centres and y points up, so the image's top-left corner is the
            // centre minus half the width and plus half the height.
            std::snprintf(text, sizeof(text), "%g,%g", centre.x - rect.size.width / 2,
                          centre.y + rect.size.height / 2);
            // Cells hold the font's codes in order: recover the letter from
            // its cell for the golden.
            const int cell = static_cast<int>(rect.origin.y / 16) * 16 + static_cast<int>(rect.origin.x / 8);
            const std::u16string codes =
                u" .,!abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ" + kChinese;
            std::string utf8;
            StringUtils::UTF16ToUTF8(codes.substr(static_cast<size_t>(cell), 1), utf8);
            lines += utf8;
            letters += " " + utf8 + text;
        }
        char box[32];
        std::snprintf(box, sizeof(box), " / %gx%g", size.width, size.height);
        return lines + ":" + letters + box;
    }
};

TEST_F(LabelLayoutTest, GoldenLayouts) {
    struct Case {
        const char* name;
        std::string text;
        Size dimensions;
        TextHAlignment h;
        TextVAlignment v;
        std::string golden;
    };
    const auto L = TextHAlignment::LEFT, C = TextHAlignment::CENTER, R = TextHAlignment::RIGHT;
    const auto T = TextVAlignment::TOP, M = TextVAlignment::CENTER, B = TextVAlignment::BOTTOM;
    // For example, 'ab cd' fills the 40-pixel line exactly, so the space after it gets no sprite
    // and 'efgh' starts the next line. Centred lines without dimensions take the longest line, 32
    // wide, so 'ab' starts at (32 - 16) / 2 = 8. Centred vertically in 40 rows, the two shown
    // lines leave 40 - 32 = 8, so 'a' tops at 40 - 4 = 36. The kerning of -3 shifts A and
    // everything after it, so the box is 3 × 8 - 3 = 21 wide.
    const Case cases[] = {
        {"one line", "ab", Size::ZERO, L, T, "ab: a0,16 b8,16 / 16x16"},
        {"line feeds", "ab\nc", Size::ZERO, L, T, "ab|c: a0,32 b8,32 c0,16 / 16x32"},
        {"latin breaks between words, dropping the spaces at the line's end", "ab cd efgh", Size(40, 0), L, T,
         "ab cd|efgh: a0,32 b8,32  16,32 c24,32 d32,32 e0,16 f8,16 g16,16 h24,16 / 40x32"},
        {"a word wider than the line stays whole on its own line", "abcdefghijkl mn", Size(40, 0), L, T,
         "abcdefghijkl|mn: a0,32 b8,32 c16,32 d24,32 e32,32 f40,32 g48,32 h56,32 i64,32 j72,32 k80,32 l88,32 "
         "m0,16 "
         "n8,16 / 96x32"},
        {"chinese breaks before the character that overflows", "一二三四五六", Size(24, 0), L, T,
         "一二三|四五六: 一0,32 二8,32 三16,32 四0,16 五8,16 六16,16 / 24x32"},
        {"latin after chinese is a word of its own", "一二ab cd", Size(32, 0), L, T,
         "一二ab|cd: 一0,32 二8,32 a16,32 b24,32 c0,16 d8,16 / 32x32"},
        {"right alignment meets the width", "ab\ncdef", Size(64, 0), R, T,
         "ab|cdef: a48,32 b56,32 c32,16 d40,16 e48,16 f56,16 / 64x32"},
        {"centred lines", "ab\ncdef", Size::ZERO, C, T,
         "ab|cdef: a8,32 b16,32 c0,16 d8,16 e16,16 f24,16 / 32x32"},
        {"two and a half lines show two, from the top", "a\nb\nc\nd", Size(0, 40), L, T,
         "a|b||||: a0,40 b0,24 / 8x40"},
        {"two and a half lines show two, centred", "a\nb\nc\nd", Size(0, 40), L, M,
         "a|b||||: a0,36 b0,20 / 8x40"},
        {"at the bottom", "a\nb", Size(0, 40), L, B, "a|b: a0,32 b0,16 / 8x40"},
        {"a kerning pair moves the first letter's followers", "AVA", Size::ZERO, L, T,
         "AVA: A-3,16 V5,16 A13,16 / 21x16"},
    };
    for (const Case& c : cases) {
        Label* label = monoLabel(c.text, c.dimensions, c.h, c.v);
        const std::string actual = layout(label);
        EXPECT_EQ(actual, c.golden) << c.name << "\n  actual: \"" << actual << "\"";
    }
}

TEST_F(LabelLayoutTest, KerningAtTheEndOfTheIntRangeMovesTheFollowingLetterThatFar) {
    test::FntFont font = test::monospaceFont("mono.png");
    // The kerning is the largest int32, so adding the 8-pixel advance passes the int range.
    font.kernings = {{u'A', u'V', INT32_MAX}};
    writeFile("far.fnt", test::fntText(font));
    Label* label = Label::create();
    ASSERT_TRUE(label->setBMFontFilePath("far.fnt"));
    label->setString("AV");
    // Advance and kerning together pass INT32_MAX: V lands past it, not
    // before A.
    EXPECT_GE(label->getContentSize().width, 2147483648.0f);
    Sprite* a = label->getLetter(0);
    Sprite* v = label->getLetter(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_GE(v->getPosition().x, a->getPosition().x);
    EXPECT_GE(v->getPosition().x, 2147483648.0f);
}

TEST_F(LabelLayoutTest, MissingLettersAreLoggedTakeNoRoomAndAreNotDrawn) {
    Label* label = monoLabel("a#b");
    std::string actual;
    const auto lines = logged([&] { actual = layout(label); });
    EXPECT_EQ(actual, "a|b: a0,16 b8,16 / 16x16") << actual;
    // There is one warning for the one missing letter, which gets no sprite and no advance, so b
    // sits at 8 right after a.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "WARNING: can't find letter definition in font file for letter: #");
}

TEST_F(LabelLayoutTest, GetLetterGivesTheSameSpriteAndFollowsTheText) {
    Label* label = monoLabel("abc");
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetter(1), b);
    EXPECT_EQ(label->getLetter(3), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);
    // A shorter text removes the sprites past its end once the label lays out again, which
    // getContentSize triggers.
    label->setString("a");
    label->getContentSize();
    EXPECT_EQ(b->getParent(), nullptr) << "a letter past the text's end is removed";
    EXPECT_EQ(label->getLetter(1), nullptr);
}

TEST_F(LabelLayoutTest, ALetterSpriteTakesItsLettersQuadWhenTheTextChanges) {
    Label* label = monoLabel("abc");
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    // The line feed has no quad: b's quad becomes the first and c's the second.
    label->setString("\nbc");
    render(label);
    EXPECT_EQ(label->getLetter(1), b);
    EXPECT_EQ(b->getAtlasIndex(), 0);
    const TextureAtlas* quads = label->getTextureAtlas();
    ASSERT_EQ(quads->getTotalQuads(), 2);
    // Cells of the 128-pixel page: b is cell 5, c cell 6.
    EXPECT_FLOAT_EQ(quads->getQuads()[0].topLeft.texCoord.u, 40.0f / 128);
    EXPECT_FLOAT_EQ(quads->getQuads()[1].topLeft.texCoord.u, 48.0f / 128);
}

TEST_F(LabelLayoutTest, ALetterSpriteFollowsItsGlyphToAnotherPage) {
    Label* label = Label::create();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(test::kDejaVuSans, 120)));
    label->setString("ab");
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);

    // At this size the capitals fill the first page and open the second.
    std::string capitals;
    for (char c = 'A'; c <= 'Z'; ++c)
        capitals += c;
    label->setString(capitals);
    // getContentSize lays out the capitals so their pages exist before findLetter is asked where
    // each one went.
    label->getContentSize();
    FontAtlas* atlas = label->getFontAtlas();
    char later = 0;
    for (char c : capitals) {
        FontLetterDefinition definition;
        // later ends as the last capital found on page 1.
        if (atlas->findLetter(static_cast<char16_t>(c), definition) && definition.pageIndex == 1) later = c;
    }
    ASSERT_NE(later, 0) << "no capital on the second page";
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->findLetter(u'b', b));
    ASSERT_EQ(b.pageIndex, 0);

    // Letter 0 now names a second-page glyph while b stays on the first page, so the same sprite
    // must move its texture and batch node to page 1.
    label->setString(std::string(1, later) + "b");
    render(label);
    EXPECT_EQ(label->getLetter(0), letter) << "one sprite per letter";
    Texture2D* second = atlas->getPageTexture(1);
    EXPECT_EQ(letter->getTexture(), second);
    ASSERT_NE(letter->getBatchNode(), nullptr);
    EXPECT_EQ(letter->getBatchNode()->getTexture(), second);
    // Nodes tagged 0 are counted among the label's children and their children, and exactly one
    // may be found.
    int spritesOfTheLetter = 0;
    for (Node* child : label->getChildren()) {
        if (child->getTag() == 0) ++spritesOfTheLetter;
        for (Node* grandchild : child->getChildren())
            spritesOfTheLetter += grandchild->getTag() == 0 ? 1 : 0;
    }
    EXPECT_EQ(spritesOfTheLetter, 1);
    // b's quad on the first page is still b's own.
    const TextureAtlas* first = label->getTextureAtlas();
    ASSERT_EQ(first->getTotalQuads(), 1);
    // The label's own texture atlas draws the first page and holds only b's quad, whose top-left
    // texture coordinates are b's atlas origin divided by the page size.
    EXPECT_FLOAT_EQ(first->getQuads()[0].topLeft.texCoord.u, b.u / FontAtlas::PAGE_SIZE);
    EXPECT_FLOAT_EQ(first->getQuads()[0].topLeft.texCoord.v, b.v / FontAtlas::PAGE_SIZE);
}

TEST_F(LabelLayoutTest, FontsThatCannotBeLoadedFallBackToTheSystemFont) {
    Label* label = Label::create();
    ASSERT_TRUE(label->setBMFontFilePath("mono.fnt"));
    // The system font name is set before the failed load, which must replace it with the default.
    label->setSystemFontName("宋体");
    std::vector<std::string> lines;
    bool loaded = true;
    // Loading a missing .fnt fails with one log line. The label is left drawing with the system
    // font, with no font atlas, and can still size new text.
    lines = logged([&] { loaded = label->setBMFontFilePath("none.fnt"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    label->setString("ok");
    EXPECT_GT(label->getContentSize().width, 0);
}

} // namespace
} // namespace ember
