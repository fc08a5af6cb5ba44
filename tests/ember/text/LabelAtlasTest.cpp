/*
 * Renders Label in its atlas-backed modes (TrueType faces, bitmap font files and character maps)
 * and checks the window's pixels, content sizes and effect states. The fixture writes .fnt and PNG
 * files, builds labels, renders them and counts matching pixels in regions. Other tests look into
 * the label's font atlas pages, letter sprites and texture atlas, or dispatch the atlas purge and
 * reset events to a label in an entered scene. The last test gives a label more glyphs than one
 * draw call indexes and checks that quads past that limit draw in place.
 */
#include "ember/text/Label.h"

#include "ember/foundation/events/EventCustom.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "ember/text/FontAtlasCache.h"
#include "tests/ember/text/FntFixture.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

// Labels drawn from glyph atlases: outline fonts (DejaVu), bitmap fonts and
// character maps, with their effects.
class LabelAtlasTest : public test::TextTest {
protected:
    // With the anchor at zero, a label's position is the bottom-left corner of its content box,
    // where the pixel regions below start.
    static Label* ttf(const std::string& text, int size, int outline = 0, bool distanceField = false) {
        Label* label = Label::create();
        EXPECT_TRUE(label->setTTFConfig(
            TTFConfig(test::kDejaVuSans, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline)));
        label->setString(text);
        label->setAnchorPoint(Vec2::ZERO);
        return label;
    }
    // Colour classes for counted pixels: one channel above 150 with the other two below 90, or all
    // three above 200 for white.
    static bool red(const Color4B& p) { return p.r > 150 && p.g < 90 && p.b < 90; }
    static bool blue(const Color4B& p) { return p.b > 150 && p.r < 90 && p.g < 90; }
    static bool white(const Color4B& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
};

TEST_F(LabelAtlasTest, OutlineFontLettersAppearInTheirBox) {
    Label* label = ttf("Hello", 40);
    label->setPosition(Vec2(10, 100));
    render(label);
    saveWindow("ttf-hello");
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 80);
    EXPECT_GE(size.height, 40);
    const int inside =
        countPixels(10, 100, 10 + static_cast<int>(size.width), 100 + static_cast<int>(size.height), white);
    EXPECT_GT(inside, 200);
    // Every lit pixel lies in the content box grown by one pixel right and up, so no ink strays
    // outside the label.
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, lit), countPixels(10, 100, 11 + static_cast<int>(size.width),
                                                                101 + static_cast<int>(size.height), lit));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
}

TEST_F(LabelAtlasTest, ChineseAndLatinInOutlineAndBitmapFonts) {
    Label* outline = Label::create();
    ASSERT_TRUE(outline->setTTFConfig(TTFConfig(test::kWenQuanYi, 30)));
    outline->setString("桃木剑 Key");
    outline->setAnchorPoint(Vec2::ZERO);
    outline->setPosition(Vec2(10, 150));

    const std::u16string chinese = u"桃木剑";
    // The bitmap font also gets cells for the Chinese characters. The image frames each 8 × 16
    // cell with a transparent one-pixel border, leaving 6 × 14 white pixels per cell.
    writeFile("mono.fnt", test::fntText(test::monospaceFont("mono.png", chinese)));
    writePng("mono.png", 128, 128, [](int x, int y) {
        const bool frame = x % 8 == 0 || x % 8 == 7 || y % 16 == 0 || y % 16 == 15;
        return frame ? Color4B(0, 0, 0, 0) : Color4B(255, 255, 255, 255);
    });
    Label* bitmap = Label::create();
    ASSERT_TRUE(bitmap->setBMFontFilePath("mono.fnt"));
    bitmap->setString("桃木剑 Key");
    bitmap->setAnchorPoint(Vec2::ZERO);
    bitmap->setPosition(Vec2(10, 50));

    auto* node = Layer::create();
    node->addChild(outline);
    node->addChild(bitmap);
    std::vector<std::string> lines;
    lines = logged([&] { render(node); });
    saveWindow("chinese-and-latin-atlas-fonts");
    // logged captures the lines written during the render; a letter with no definition in its font
    // would add a warning line.
    EXPECT_TRUE(lines.empty()) << lines.front(); // every letter has a glyph
    // Each half of the outline label (Chinese, Latin) has ink.
    const float width = outline->getContentSize().width;
    EXPECT_GT(width, 120);
    EXPECT_GT(countPixels(10, 150, 10 + static_cast<int>(width / 2), 200, white), 100);
    EXPECT_GT(countPixels(10 + static_cast<int>(width / 2), 150, 10 + static_cast<int>(width), 200, white),
              50);
    // Seven letters (three Chinese, a space and three Latin) each take one 8-pixel cell: 7 × 8 =
    // 56 by 16, and 7 × 6 × 14 = 588 white pixels.
    EXPECT_EQ(bitmap->getContentSize(), Size(7 * 8, 16));
    EXPECT_EQ(countPixels(10, 50, 66, 66, white), 7 * 6 * 14); // the space has a cell too
}

TEST_F(LabelAtlasTest, OutlineGlowAndShadowAreVisiblyPresent) {
    Label* outlined = ttf("Key", 40);
    outlined->setTextColor(Color4B(255, 255, 255, 255));
    outlined->enableOutline(Color4B(255, 0, 0, 255), 3);
    outlined->setPosition(Vec2(4, 180));
    Label* shadowed = ttf("Key", 40);
    shadowed->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4), 0);
    shadowed->setPosition(Vec2(4, 100));
    Label* glowing = ttf("Key", 40);
    glowing->enableGlow(Color4B(255, 0, 0, 255));
    glowing->setPosition(Vec2(4, 10));
    auto* node = Layer::create();
    for (Label* l : {outlined, shadowed, glowing})
        node->addChild(l);
    render(node);
    saveWindow("ttf-outline-shadow-glow");

    // Each label is checked in its own band. The outline label at y 180 is counted from row 170
    // up, red beside white. The shadow at y 100 is counted in rows 90 to 165, blue beside white.
    // The glow at y 10 is counted below row 85.
    EXPECT_EQ(outlined->getLabelEffect(), LabelEffect::OUTLINE);
    EXPECT_GT(countPixels(0, 170, kSide, kSide, red), 100);
    EXPECT_GT(countPixels(0, 170, kSide, kSide, white), 100);
    EXPECT_GT(countPixels(0, 90, kSide, 165, blue), 100);
    EXPECT_GT(countPixels(0, 90, kSide, 165, white), 100);
    EXPECT_EQ(glowing->getLabelEffect(), LabelEffect::GLOW);
    EXPECT_GT(countPixels(0, 0, kSide, 85, lit), 200);
}

TEST_F(LabelAtlasTest, BitmapFontAndCharacterMapLabelsDraw) {
    test::FntFont font = test::monospaceFont("mono.png");
    writeFile("mono.fnt", test::fntText(font));
    writePng("mono.png", 128, 128, [](int x, int y) {
        const bool frame = x % 8 == 0 || x % 8 == 7 || y % 16 == 0 || y % 16 == 15;
        return frame ? Color4B(0, 0, 0, 0) : Color4B(0, 255, 0, 255);
    });
    Label* bitmap = Label::create();
    ASSERT_TRUE(bitmap->setBMFontFilePath("mono.fnt"));
    bitmap->setString("abc");
    bitmap->setAnchorPoint(Vec2::ZERO);
    bitmap->setPosition(Vec2(20, 20));

    // Only column 0 of each 8-pixel digit cell is transparent, so each drawn digit keeps 7 of its
    // 8 columns over all 16 rows: 4 × 7 × 16 = 448 red pixels.
    writePng("digits.png", 80, 16,
             [](int x, int) { return (x % 8 == 0) ? Color4B(0, 0, 0, 0) : Color4B(255, 0, 0, 255); });
    Label* digits = Label::create();
    ASSERT_TRUE(digits->setCharMap("digits.png", 8, 16, '0'));
    digits->setString("2048");
    digits->setAnchorPoint(Vec2::ZERO);
    digits->setPosition(Vec2(20, 100));

    auto* node = Layer::create();
    node->addChild(bitmap);
    node->addChild(digits);
    render(node);
    saveWindow("bitmap-and-charmap");
    EXPECT_EQ(bitmap->getContentSize(), Size(24, 16));
    EXPECT_EQ(digits->getContentSize(), Size(32, 16));
    // Six of eight columns and fourteen of sixteen rows of each cell.
    EXPECT_EQ(countPixels(20, 20, 44, 36, [](const Color4B& p) { return p.g > 200; }), 3 * 6 * 14);
    EXPECT_EQ(countPixels(20, 100, 52, 116, red), 4 * 7 * 16);
    // Pixel (24, 28) is column 4, row 8 of the first letter's cell, clear of its frame, so it
    // shows the texel unchanged.
    EXPECT_EQ(pixel(24, 28), Color4B(0, 255, 0, 255));
}

TEST_F(LabelAtlasTest, LettersOnLaterPagesAreDrawnFromTheirPage) {
    // At 120 points the capitals fill more than one 512 x 512 page.
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c)
        text += c;
    Label* label = ttf(text, 120);
    // getContentSize lays the text out, which fills the atlas before its page count is read.
    label->getContentSize();
    ASSERT_GT(label->getFontAtlas()->getPageCount(), 1);
    // Letter 25 is Z, the last capital, placed on the atlas's last page and drawn with that page's
    // texture.
    Sprite* z = label->getLetter(25);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->getTexture(),
              label->getFontAtlas()->getPageTexture(label->getFontAtlas()->getPageCount() - 1));
    // Put the last letter in the window and look for its ink.
    label->setPosition(Vec2(-(z->getPositionX() - 60), 40));
    render(label);
    saveWindow("later-page");
    EXPECT_GT(countPixels(20, 40, 110, 160, white), 300);
}

TEST_F(LabelAtlasTest, StaticLabelDoesNoWorkAfterItsFirstFrame) {
    Label* label = ttf("Still", 30);
    label->setPosition(Vec2(10, 10));
    render(label);
    // The first render lays out and uploads. The counts taken after it must not change on later
    // frames, and the single label takes one batch.
    const unsigned updates = label->getContentUpdateCount();
    const ssize_t quads = label->getTextureAtlas()->getTotalQuads();
    for (int frame = 0; frame < 5; ++frame) {
        render(label);
        EXPECT_FALSE(label->getTextureAtlas()->isDirty()) << "frame " << frame << " re-uploads its quads";
    }
    EXPECT_EQ(label->getContentUpdateCount(), updates);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), quads);
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1u);
}

TEST_F(LabelAtlasTest, TextColourNodeColourAndOpacityTintTheLetters) {
    struct Case {
        const char* name;
        Color4B text;
        Color3B node;
        uint8_t opacity;
        // Text colour, node colour and opacity multiply: half opacity on white gives 255 × 128 /
        // 255 = 128 per channel.
        Color4B expected; // the brightest pixel of the glyphs, on black
    };
    const Case cases[] = {
        {"white", Color4B(255, 255, 255, 255), Color3B::WHITE, 255, Color4B(255, 255, 255, 255)},
        {"red text", Color4B(255, 0, 0, 255), Color3B::WHITE, 255, Color4B(255, 0, 0, 255)},
        {"green node", Color4B(255, 255, 255, 255), Color3B(0, 255, 0), 255, Color4B(0, 255, 0, 255)},
        {"half opacity", Color4B(255, 255, 255, 255), Color3B::WHITE, 128, Color4B(128, 128, 128, 255)},
    };
    for (const Case& c : cases) {
        Label* label = ttf("HIH", 60);
        label->setPosition(Vec2(10, 10));
        label->setTextColor(c.text);
        label->setColor(c.node);
        label->setOpacity(c.opacity);
        render(label);
        Color4B brightest(0, 0, 0, 0);
        for (int y = 10; y < 80; ++y) {
            for (int x = 10; x < 200; ++x) {
                const Color4B p = pixel(x, y);
                // Brightness is the sum of the three channels; the first pixel to reach the
                // highest sum is kept.
                if (p.r + p.g + p.b > brightest.r + brightest.g + brightest.b) brightest = p;
            }
        }
        EXPECT_NEAR(brightest.r, c.expected.r, 3) << c.name;
        EXPECT_NEAR(brightest.g, c.expected.g, 3) << c.name;
        EXPECT_NEAR(brightest.b, c.expected.b, 3) << c.name;
    }
}

TEST_F(LabelAtlasTest, GlowOnBitmapFontsDoesNothingAndOutlineOfZeroOnlyStoresItsColour) {
    test::FntFont font = test::monospaceFont("mono.png");
    writeFile("mono.fnt", test::fntText(font));
    writePng("mono.png", 128, 128, [](int, int) { return Color4B(255, 255, 255, 255); });
    Label* bitmap = Label::create();
    ASSERT_TRUE(bitmap->setBMFontFilePath("mono.fnt"));
    bitmap->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(bitmap->getLabelEffect(), LabelEffect::NORMAL);
    bitmap->enableOutline(Color4B(1, 2, 3, 4), 0);
    EXPECT_EQ(bitmap->getLabelEffect(), LabelEffect::NORMAL);
    EXPECT_EQ(bitmap->getEffectColor(), Color4B(1, 2, 3, 4));
}

TEST_F(LabelAtlasTest, PurgeAndResetEventsDropAndRemakeTheAtlas) {
    Scene* scene = Scene::create();
    Label* label = ttf("Re", 24);
    scene->addChild(label);
    scene->onEnter(); // listeners of labels in a running scene hear events
    label->getContentSize();
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);

    // After a reset the label still holds an atlas, the cache still holds one, and the label can
    // lay out new text.
    director()->getEventDispatcher()->dispatchCustomEvent(FontAtlas::EVENT_RESET_FONTATLAS, atlas);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), 1u);
    label->setString("Reset");
    EXPECT_GT(label->getContentSize().width, 0);

    // A purge clears the label's atlas and empties the cache.
    director()->getEventDispatcher()->dispatchCustomEvent(FontAtlas::EVENT_PURGE_FONTATLAS,
                                                          label->getFontAtlas());
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    scene->onExit();
}

// A text with more glyphs than one draw call can index (16,384 quads)
// must draw every glyph in its place.
TEST_F(LabelAtlasTest, TextLongerThanOneDrawCallDrawsEveryGlyphInItsPlace) {
    // Cell 0, byte '0', is transparent and cell 1, byte '1', is white, so only the last line has
    // ink.
    writePng("cells.png", 16, 8,
             [](int x, int) { return x < 8 ? Color4B(0, 0, 0, 0) : Color4B(255, 255, 255, 255); });
    Label* label = Label::create();
    ASSERT_TRUE(label->setCharMap("cells.png", 8, 8, '0'));
    // 600 lines of 31 glyphs: 18,600 quads. Blank cells but for the last
    // line, whose quads lie past the first 16,384.
    std::string text;
    for (int line = 0; line < 599; ++line)
        text += std::string(31, '0') + "\n";
    // The 599 lines before this one hold 599 × 31 = 18,569 quads, so this line's 31 quads take
    // indices 18,569 to 18,599, all beyond 16,384.
    text += std::string(31, '1');
    label->setString(text);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(0, 0));
    render(label);
    // The last line is at the bottom: 31 cells of ink, nothing above them.
    EXPECT_EQ(countPixels(0, 0, 248, 8, white), 31 * 8 * 8);
    EXPECT_EQ(countPixels(0, 8, kSide, kSide, lit), 0);
}

} // namespace
} // namespace ember
