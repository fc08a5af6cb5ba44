/*
 * Tests of labels drawn with a system font: each test makes labels with
 * Label::createWithSystemFont, places them with place(), draws them through the fixture's render,
 * and then checks the window's pixels and the label's content size. Because place() sets the
 * anchor to zero, a label's position is its box's corner, and inkInAndOut and the fixed pixel
 * windows below depend on that. The tests cover scripts and fonts, alignment, wrapping, empty and
 * undrawable text, how often content is redrawn, outline and shadow, and the defaults.
 */
#include "ember/text/Label.h"

#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

// System-font labels: the text is drawn by the host's text service (FreeType
// through a private fontconfig set-up) into one texture.
class LabelSystemFontTest : public test::TextTest {
protected:
    // A label with its content box's bottom-left corner at (x, y).
    static Label* place(Label* label, float x = 8, float y = 8) {
        // With the anchor at zero, the position is the content box's corner, and the pixel
        // rectangles in the tests are worked out from that corner.
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(x, y));
        return label;
    }

    // Lit pixels inside and outside the label's content box.
    static std::pair<int, int> inkInAndOut(Label* label) {
        const Size size = label->getContentSize();
        // Position and size are truncated to whole pixels: a label at (8, 8) of 120.6 x 24.3 gives
        // a box from x 8 to 128 and from y 8 to 32.
        const int x0 = static_cast<int>(label->getPositionX()), y0 = static_cast<int>(label->getPositionY());
        const int x1 = x0 + static_cast<int>(size.width), y1 = y0 + static_cast<int>(size.height);
        // The upper corner is clamped to kSide, the bound the whole-window count uses, so
        // subtracting the inside count leaves only ink outside the box.
        const int inside = countPixels(x0, y0, std::min(x1, kSide), std::min(y1, kSide), lit);
        const int all = countPixels(0, 0, kSide, kSide, lit);
        return {inside, all - inside};
    }
};

TEST_F(LabelSystemFontTest, GameFontsDrawChineseAndLatinText) {
    struct Case {
        const char* shot;
        const char* font;
        float size;
        const char* text;
    };
    // Each case gives a screenshot name, a font, a pixel size and a text; the bounds below scale
    // with the size.
    const Case cases[] = {
        {"songti-20-chinese", "宋体", 20, "重置成功"},
        {"songti-24-latin", "宋体", 24, "Reset done"},
        {"songti-34-chinese", "宋体", 34, "桃木剑"},
        {"verdana-bold-22-mixed", "Verdana-Bold", 22, "桃木剑 Key"},
    };
    for (const Case& c : cases) {
        Label* label = place(Label::createWithSystemFont(c.text, c.font, c.size));
        ASSERT_NE(label, nullptr) << c.shot;
        render(label);
        saveWindow(c.shot);
        const Size size = label->getContentSize();
        // For the 34 px case, the height must lie between 34 and 68 and the width must be over 68.
        EXPECT_GE(size.height, c.size) << c.shot;
        EXPECT_LE(size.height, c.size * 2) << c.shot;
        EXPECT_GT(size.width, c.size * 2) << c.shot;
        const auto [inside, outside] = inkInAndOut(label);
        // The ink needed grows with the size: over 200 lit pixels inside the box at 20 px, and
        // over 340 at 34 px.
        EXPECT_GT(inside, static_cast<int>(c.size * 10)) << c.shot;
        // No lit pixel may lie outside the content box, so the reported size covers every glyph
        // drawn.
        EXPECT_EQ(outside, 0) << c.shot;
        // White text on black: no colour cast.
        const int white = countPixels(0, 0, kSide, kSide,
                                      [](const Color4B& p) { return p.r > 200 && p.r == p.g && p.g == p.b; });
        EXPECT_GT(white, 20) << c.shot;
    }
}

TEST_F(LabelSystemFontTest, TextIsAlignedWithinItsDimensions) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        // Where the ink's centre lies in the 200 x 100 box: 0 low, 1 middle, 2 high.
        int column, row;
    };
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 2},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 1, 1},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 2, 0},
    };
    for (const Case& c : cases) {
        // The 200 x 100 box has its corner at (20, 20), so the loops below scan exactly that box.
        Label* label = place(Label::createWithSystemFont("Ab", "宋体", 20, Size(200, 100), c.h, c.v), 20, 20);
        render(label);
        EXPECT_EQ(label->getContentSize(), Size(200, 100));
        long sumX = 0, sumY = 0, n = 0;
        // The lit pixels' offsets from the box corner are summed, giving the centroid of the ink.
        for (int y = 20; y < 120; ++y)
            for (int x = 20; x < 220; ++x)
                if (lit(pixel(x, y))) sumX += x - 20, sumY += y - 20, ++n;
        // This guards the division below against a box with no ink.
        ASSERT_GT(n, 0);
        // The integer centroid is mapped to thirds: a mean x of 150 gives 150 * 3 / 200 = 2, and a
        // mean y of 50 gives 50 * 3 / 100 = 1. Because TOP expects row 2, y grows upward.
        const int column = static_cast<int>(sumX / n * 3 / 200), row = static_cast<int>(sumY / n * 3 / 100);
        EXPECT_EQ(column, c.column) << int(c.h) << "/" << int(c.v);
        EXPECT_EQ(row, c.row) << int(c.h) << "/" << int(c.v);
        if (c.h == TextHAlignment::RIGHT) saveWindow("aligned-right-bottom");
    }
}

TEST_F(LabelSystemFontTest, WidthWrapsTheTextIntoLines) {
    // The unwrapped label sits above the wrapped one at y 150, so the two never overlap in the
    // window.
    Label* one = place(Label::createWithSystemFont("桃木剑 桃木剑 桃木剑", "宋体", 20), 4, 150);
    Label* wrapped =
        place(Label::createWithSystemFont("桃木剑 桃木剑 桃木剑", "宋体", 20, Size(100, 0)), 4, 20);
    // The single-line label's height serves as the height of one line.
    const float lineHeight = one->getContentSize().height;
    EXPECT_GT(one->getContentSize().width, 100);
    EXPECT_EQ(wrapped->getContentSize().width, 100);
    EXPECT_GE(wrapped->getContentSize().height, 2 * lineHeight);
    auto* node = Layer::create();
    node->addChild(one);
    node->addChild(wrapped);
    render(node);
    saveWindow("wrapped-at-100");
    // The band one line high at the wrapped label's bottom must hold ink, so the wrapping reached
    // a last line there.
    EXPECT_GT(countPixels(4, 20, 104, 20 + static_cast<int>(lineHeight), lit), 0); // last line
}

TEST_F(LabelSystemFontTest, EmptyTextDrawsNothingAndCrashesNothing) {
    Label* label = nullptr;
    // Making and drawing an empty label must log nothing at all.
    const auto lines = logged([&] {
        label = place(Label::createWithSystemFont("", "宋体", 24));
        render(label);
        EXPECT_EQ(label->getContentSize(), Size::ZERO);
    });
    EXPECT_TRUE(lines.empty());
    // Empty text leaves no text sprite, no children and no letters.
    EXPECT_EQ(label->getTextSprite(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, lit), 0);
    EXPECT_EQ(label->getLetter(0), nullptr);

    label->setString("件");
    render(label);
    // Setting real text later creates the sprite at the next render.
    EXPECT_NE(label->getTextSprite(), nullptr);
    EXPECT_GT(countPixels(0, 0, kSide, kSide, lit), 0);

    // Text that cannot be drawn (not UTF-8) leaves no sprite of a texture
    // that was never made.
    label->setString("\xFF\xFE");
    // These checks come before any render, so setString itself must clear the size and drop the
    // old sprite.
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getTextSprite(), nullptr);
    render(label);
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, lit), 0);

    label->setString("");
    render(label);
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
}

TEST_F(LabelSystemFontTest, ChangesRedrawOnceAtTheNextVisitNeverEveryFrame) {
    Label* label = place(Label::createWithSystemFont("卷轴", "宋体", 24));
    // Creating the label draws nothing; drawing waits for the first visit.
    EXPECT_EQ(label->getContentUpdateCount(), 0u);
    struct Step {
        const char* name;
        std::function<void()> change;
        unsigned redraws;
    };
    // Content changes (text, text colour, dimensions, font size) cost one redraw each; setting the
    // same value again, opacity and node colour cost none, since they only tint the sprite.
    const Step steps[] = {
        {"first visit", [] {}, 1},
        {"nothing changed", [] {}, 0},
        {"same text again", [&] { label->setString("卷轴"); }, 0},
        {"new text", [&] { label->setString("钥匙"); }, 1},
        {"text colour", [&] { label->setTextColor(Color4B(255, 0, 0, 255)); }, 1},
        {"same colour again", [&] { label->setTextColor(Color4B(255, 0, 0, 255)); }, 0},
        {"dimensions", [&] { label->setDimensions(120, 0); }, 1},
        {"opacity (a fade)", [&] { label->setOpacity(100); }, 0},
        {"node colour", [&] { label->setColor(Color3B(0, 255, 0)); }, 0},
        {"font size", [&] { label->setSystemFontSize(20); }, 1},
    };
    for (const Step& step : steps) {
        const unsigned before = label->getContentUpdateCount();
        step.change();
        // A change must not draw at once; it waits for the next render.
        EXPECT_EQ(label->getContentUpdateCount(), before) << step.name << ": drawn before the visit";
        // Three frames per step show that one change yields one redraw, not one per frame.
        for (int frame = 0; frame < 3; ++frame)
            render(label);
        EXPECT_EQ(label->getContentUpdateCount() - before, step.redraws) << step.name;
    }
    // The red text, faded and tinted by the node colour (green): what the
    // texture holds is red, the sprite's colour takes red out.
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, [](const Color4B& p) { return p.r > 40; }), 0);
}

TEST_F(LabelSystemFontTest, OutlineAndShadowAreVisiblyPresent) {
    // The labels are stacked at y 180, 100 and 20, so the plain, outlined and shadowed texts each
    // fill their own band: 170–240, 90–160 and 0–80.
    Label* plain = place(Label::createWithSystemFont("Key 钥", "Verdana-Bold", 34), 10, 180);
    Label* outlined = place(Label::createWithSystemFont("Key 钥", "Verdana-Bold", 34), 10, 100);
    outlined->enableOutline(Color4B(255, 0, 0, 255), 2);
    Label* shadowed = place(Label::createWithSystemFont("Key 钥", "Verdana-Bold", 34), 10, 20);
    shadowed->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4), 5);
    // A blur radius of 5 is requested, yet the label reads back 0.
    EXPECT_EQ(shadowed->getShadowBlurRadius(), 0); // shadows are always sharp
    auto* node = Layer::create();
    node->addChild(plain);
    node->addChild(outlined);
    node->addChild(shadowed);
    render(node);
    saveWindow("outline-and-shadow");

    auto red = [](const Color4B& p) { return p.r > 150 && p.g < 80 && p.b < 80; };
    auto blue = [](const Color4B& p) { return p.b > 150 && p.r < 80 && p.g < 80; };
    auto white = [](const Color4B& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    // The plain label's band must hold no red stroke and no blue shadow.
    EXPECT_EQ(countPixels(0, 170, kSide, 240, red) + countPixels(0, 170, kSide, 240, blue), 0);
    EXPECT_GT(countPixels(0, 90, kSide, 160, red), 100);
    // Besides the coloured effect, each band must still show the white glyph fill.
    EXPECT_GT(countPixels(0, 90, kSide, 160, white), 50);
    EXPECT_GT(countPixels(0, 0, kSide, 80, blue), 100);
    EXPECT_GT(countPixels(0, 0, kSide, 80, white), 50);
    // The stroke widens the text by its size rounded up on each side.
    EXPECT_EQ(outlined->getContentSize().width, plain->getContentSize().width + 4);

    // Turning the effects off keeps the font and drops the stroke and shadow.
    outlined->disableEffect();
    shadowed->disableEffect();
    render(node);
    EXPECT_EQ(outlined->getSystemFontName(), "Verdana-Bold");
    // With the stroke gone, the outlined label loses its extra 4 px and matches the plain label.
    EXPECT_EQ(outlined->getContentSize(), plain->getContentSize());
    // After disableEffect, no red or blue pixel is left anywhere in the window.
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, red) + countPixels(0, 0, kSide, kSide, blue), 0);
}

TEST_F(LabelSystemFontTest, DescriptionAndDefaults) {
    Label* label = Label::create();
    // A label made with Label::create has these system-font defaults and a centred anchor.
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    label->setTag(7);
    label->setString("钥匙");
    label->getContentSize();
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 7, Label = '钥匙'>");
    // Callers cannot add children.
    label->addChild(Layer::create(), 0, 3);
    EXPECT_EQ(label->getChildByTag(3), nullptr);
}

} // namespace
} // namespace ember
