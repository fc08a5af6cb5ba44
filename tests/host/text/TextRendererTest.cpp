/*
 * Tests the shared TextRenderer: measure returns the pixel width and height of text in a font and
 * size within optional bounds, and draw renders a TextStyle into a TextImage of four bytes a
 * pixel. computeTextBitmapGeometry is the sizing step on its own. The measure and draw helpers
 * expect Ok and return their results, and inkOf finds the covered pixels so that wrapping,
 * alignment and stroke can be checked by position.
 */
#include "host/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace host {
namespace {

struct Measured {
    // Starts at -1 so that output measure never wrote is visible.
    float width = -1.0f;
    float height = -1.0f;
};

// Bounds of 0 mean unbounded, as the negative and zero bounds case below shows.
Measured measure(const char* text, const char* font, float size, float maxWidth = 0, float maxHeight = 0) {
    Measured m;
    EXPECT_EQ(TextRenderer::shared().measure(text, font, size, maxWidth, maxHeight, &m.width, &m.height),
              TextStatus::Ok)
        << text;
    return m;
}

TextStyle style(const char* font, float size) {
    TextStyle s;
    s.fontName = font;
    s.fontSize = size;
    return s;
}

// Bounding box of the pixels with any coverage; empty when left > right.
struct Ink {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < 0; }
};

// Reads only the alpha byte, the fourth of each pixel, walking rows top to bottom.
Ink inkOf(const TextImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixels()[(static_cast<size_t>(y) * image.width() + x) * 4 + 3] == 0) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

TextImage draw(const char* text, const TextStyle& s) {
    TextImage image;
    EXPECT_EQ(TextRenderer::shared().draw(text, s, &image), TextStatus::Ok) << text;
    return image;
}

// Each ideograph is one em wide, so at size 20 the whole string needs 400 pixels on one line.
const char kTwentyIdeographs[] = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸";

TEST(TextRendererTest, MeasuresLatinAndChineseText) {
    const Measured hello = measure("Hello", "Helvetica", 20);
    EXPECT_GT(hello.width, 30);
    EXPECT_LT(hello.width, 80);
    // Widths are whole pixels, rounded up.
    EXPECT_EQ(hello.width, std::ceil(hello.width));
    EXPECT_GE(hello.height, 20);
    EXPECT_LE(hello.height, 30);
    // Advances add up: twice the text is twice as wide, give or take the ceiling.
    EXPECT_NEAR(measure("HelloHello", "Helvetica", 20).width, 2 * hello.width, 1.0f);

    // Ideographs are one em wide in the system font.
    const Measured chinese = measure("桃木剑", "宋体", 20);
    EXPECT_EQ(chinese.width, 60);
    EXPECT_GE(chinese.height, 20);
    EXPECT_EQ(measure("桃木剑\n桃木剑", "宋体", 20).height, std::ceil(2 * chinese.height - 1));
}

// An empty name, an unknown name and an unknown file path all resolve to the system face and
// measure exactly like it; a known Latin font measures differently.
TEST(TextRendererTest, UnknownFontsMeasureAsTheSystemFont) {
    const Measured system = measure("Hello 桃木剑", "WenQuanYi Micro Hei", 24);
    for (const char* name : {"", "NoSuchFont", "fonts/NoSuchFont.ttf"}) {
        const Measured m = measure("Hello 桃木剑", name, 24);
        EXPECT_EQ(m.width, system.width) << name;
        EXPECT_EQ(m.height, system.height) << name;
    }
    EXPECT_NE(measure("Hello", "Verdana-Bold", 24).width, measure("Hello", "", 24).width);
}

TEST(TextRendererTest, WrapsAtSpacesAndBetweenIdeographs) {
    const Measured oneLine = measure("aaa aaa", "Arial", 20);
    const Measured word = measure("aaa", "Arial", 20);

    // Wrapped at the space; the space hangs and does not widen the line.
    const Measured wrapped = measure("aaa aaa", "Arial", 20, word.width + 2);
    // Two pixels more than one word leaves no room for the second word, so it wraps.
    EXPECT_EQ(wrapped.width, word.width);
    EXPECT_EQ(wrapped.height, measure("aaa\naaa", "Arial", 20).height);
    EXPECT_GT(wrapped.height, oneLine.height);

    // Twenty one-em ideographs at 300 pixels: fifteen on the first line.
    const Measured chinese = measure(kTwentyIdeographs, "宋体", 20, 300);
    EXPECT_EQ(chinese.width, 300);
    EXPECT_EQ(chinese.height, measure("一\n二", "宋体", 20).height);

    // A comma may not start a line, so the ideograph before it moves down too.
    const Measured comma = measure("一二三四五六七八九十甲乙丙丁戊，己", "宋体", 20, 300);
    // The text has seventeen characters and fifteen fit in 300. The sixteenth is the comma, which
    // may not start a line, so the fifteenth ideograph moves down with it and the first line holds
    // fourteen: 14 × 20 = 280.
    EXPECT_EQ(comma.width, 280);

    // A word wider than the box is broken between characters.
    const Measured longWord = measure("abcdefghijklmnop", "Arial", 20, 50);
    EXPECT_LE(longWord.width, 50);
    // Sixteen letters cannot fit in 50 pixels on fewer than three lines.
    EXPECT_GE(longWord.height, 3 * oneLine.height - 1);
}

TEST(TextRendererTest, LineBreaksAndHeightBound) {
    const float line = measure("a", "Arial", 20).height;
    // \n, \r\n and \r each count as one line break.
    EXPECT_EQ(measure("a\nb", "Arial", 20).height, measure("a\r\nb", "Arial", 20).height);
    EXPECT_EQ(measure("a\nb", "Arial", 20).height, measure("a\rb", "Arial", 20).height);
    const float three = measure("a\nb\nc", "Arial", 20).height;
    EXPECT_GT(three, 2 * line);
    // Only the lines that fit the height are kept, but always the first.
    EXPECT_LT(measure("a\nb\nc", "Arial", 20, 0, three - 1).height, three);
    // A height bound of 1 fits no line, yet the first line is kept.
    EXPECT_EQ(measure("a\nb\nc", "Arial", 20, 0, 1).height, line);
    // Negative and zero bounds are unbounded.
    EXPECT_EQ(measure("a\nb\nc", "Arial", 20, -5, -5).height, three);
}

// After InvalidText, measure reports a width of 0. Empty text measures Ok at zero size, while draw
// refuses it with Empty.
TEST(TextRendererTest, RefusesBadInputWithoutDrawing) {
    float width = 1, height = 1;
    TextRenderer& renderer = TextRenderer::shared();
    EXPECT_EQ(renderer.measure(nullptr, "", 20, 0, 0, &width, &height), TextStatus::Empty);
    EXPECT_EQ(renderer.measure("\xE6\xA1", "", 20, 0, 0, &width, &height), TextStatus::InvalidText);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(renderer.measure("", "", 20, 0, 0, &width, &height), TextStatus::Ok);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    struct Case {
        const char* name;
        const char* text;
        TextStyle style;
        TextStatus expected;
    };
    // Starts from a valid style and makes one change, so each case fails for one reason only.
    auto with = [](auto change) {
        TextStyle s = style("", 20);
        change(s);
        return s;
    };
    const Case cases[] = {
        {"null text", nullptr, style("", 20), TextStatus::Empty},
        {"empty text", "", style("", 20), TextStatus::Empty},
        {"invalid UTF-8", "ab\xC0\xAF", style("", 20), TextStatus::InvalidText},
        {"zero size", "a", style("", 0), TextStatus::BadSize},
        {"negative size", "a", style("", -3), TextStatus::BadSize},
        {"NaN size", "a", style("", std::nanf("")), TextStatus::BadSize},
        {"huge size", "a", style("", 1e9f), TextStatus::BadSize},
        {"huge box", "a", with([](TextStyle& s) { s.boxWidth = 1e9f; }), TextStatus::TooLarge},
        {"box past the limit", "a", with([](TextStyle& s) { s.boxHeight = kMaxTextBitmapSide + 1; }),
         TextStatus::TooLarge},
        {"huge stroke", "a", with([](TextStyle& s) { s.strokeEnabled = true, s.strokeSize = 1e7f; }),
         TextStatus::BadSize},
    };
    // Each refused draw must leave the image without pixels and with zero width.
    for (const Case& c : cases) {
        TextImage image;
        EXPECT_EQ(renderer.draw(c.text, c.style, &image), c.expected) << c.name;
        EXPECT_EQ(image.pixels(), nullptr) << c.name;
        EXPECT_EQ(image.width(), 0) << c.name;
    }
}

// The fill has alpha 128 and is premultiplied, so no colour byte may exceed its pixel's alpha, a
// zero channel stays zero, and the strongest alpha in the image equals 128.
TEST(TextRendererTest, DrawsPremultipliedRowsTopDownAtTheMeasuredSize) {
    TextStyle s = style("Helvetica", 20);
    s.fill = {255, 64, 0, 128};
    const TextImage image = draw("Hello", s);
    const Measured m = measure("Hello", "Helvetica", 20);
    EXPECT_EQ(image.width(), m.width);
    EXPECT_EQ(image.height(), m.height);
    ASSERT_EQ(image.size(), static_cast<size_t>(image.width()) * image.height() * 4);

    int maxAlpha = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        const unsigned char* p = image.pixels() + i;
        ASSERT_LE(p[0], p[3]);
        ASSERT_LE(p[1], p[3]);
        ASSERT_LE(p[2], p[3]);
        ASSERT_EQ(p[2], 0);
        maxAlpha = std::max(maxAlpha, static_cast<int>(p[3]));
    }
    EXPECT_EQ(maxAlpha, 128);

    // An underscore sits low in its line and a macron high: row 0 is the top.
    const Ink low = inkOf(draw("_", style("Arial", 40)));
    const Ink high = inkOf(draw("\u00AF", style("Arial", 40)));
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    EXPECT_GT(low.top, high.bottom);
}

TEST(TextRendererTest, ChineseInALatinFontFallsBackPerCharacter) {
    const TextImage image = draw("桃木剑 Sword", style("Verdana-Bold", 20));
    // The mixed text draws at its measured width, so measure also counts the fallback glyphs.
    EXPECT_EQ(image.width(), measure("桃木剑 Sword", "Verdana-Bold", 20).width);
    // Ink over the first ideograph's cell, which the Latin face cannot draw.
    const TextImage ideograph = draw("桃", style("Verdana-Bold", 20));
    const Ink ink = inkOf(ideograph);
    ASSERT_FALSE(ink.empty());
    // More than ten pixels of ink across shows the ideograph was drawn from a face that has it.
    EXPECT_GT(ink.right - ink.left, 10);
}

// With a box of 100, right-aligned ink must end within three pixels of the right edge and start no
// further left than the text width allows, give or take a pixel.
TEST(TextRendererTest, RightAlignedInAWideBoxInkSitsAtTheRightEdge) {
    TextStyle s = style("Arial", 20);
    s.boxWidth = 100;
    s.alignH = TextAlignH::Right;
    const TextImage image = draw("Hi", s);
    ASSERT_EQ(image.width(), 100);
    const Ink ink = inkOf(image);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.right, 97);
    EXPECT_GE(ink.left, 100 - measure("Hi", "Arial", 20).width - 1);

    // Without a box the bitmap is exactly as wide as the text.
    s.boxWidth = 0;
    EXPECT_EQ(draw("Hi", s).width(), measure("Hi", "Arial", 20).width);
}

// Expected ink centres: half the text width when left-aligned, 100 when centred in 200, and 200
// minus half the text width when right-aligned, each within 3 pixels to allow for side bearings.
TEST(TextRendererTest, EachHorizontalAlignment) {
    const float textWidth = measure("Hello", "Arial", 20).width;
    struct Case {
        TextAlignH align;
        float expectedInkCentre;
    };
    const Case cases[] = {
        {TextAlignH::Left, textWidth / 2},
        {TextAlignH::Center, 100},
        {TextAlignH::Right, 200 - textWidth / 2},
    };
    for (const Case& c : cases) {
        TextStyle s = style("Arial", 20);
        s.boxWidth = 200;
        s.alignH = c.align;
        const TextImage image = draw("Hello", s);
        ASSERT_EQ(image.width(), 200);
        const Ink ink = inkOf(image);
        EXPECT_NEAR((ink.left + ink.right) / 2.0, c.expectedInkCentre, 3.0) << static_cast<int>(c.align);
    }
}

TEST(TextRendererTest, EachVerticalAlignmentInATallBox) {
    const float textHeight = measure("Hello", "Arial", 20).height;
    struct Case {
        TextAlignV align;
        int expectedOffset;
    };
    // The space left in a 60-pixel box; centring uses half of it rounded down, so text 23 pixels
    // high leaves 37 and is placed at 18.
    const int spare = 60 - static_cast<int>(textHeight);
    const Case cases[] = {
        {TextAlignV::Top, 0},
        {TextAlignV::Center, spare / 2},
        {TextAlignV::Bottom, spare},
    };
    for (const Case& c : cases) {
        TextStyle s = style("Arial", 20);
        s.boxHeight = 60;
        s.alignV = c.align;
        const TextImage image = draw("Hello", s);
        ASSERT_EQ(image.height(), 60);
        const Ink ink = inkOf(image);
        EXPECT_GE(ink.top, c.expectedOffset) << static_cast<int>(c.align);
        EXPECT_LT(ink.bottom, c.expectedOffset + textHeight) << static_cast<int>(c.align);
        EXPECT_LT(ink.top, c.expectedOffset + textHeight / 2) << static_cast<int>(c.align);
    }
}

TEST(TextRendererTest, BitmapGeometry) {
    struct Case {
        const char* name;
        int64_t textWidth, textHeight;
        float boxWidth, boxHeight;
        TextAlignV align;
        float stroke;
        TextBitmapGeometry expected;
    };
    // Worked: a stroke of 1.5 rounds up to a 2-pixel margin on each side, so 40 × 20 becomes 44 ×
    // 24; centring 21 in 60 gives 39 / 2 = 19. A box smaller than the text, a negative box or a
    // negative stroke changes nothing, and a fractional box is truncated. offsetY counts from the
    // box and leaves the margin out.
    const Case cases[] = {
        {"text size", 40, 20, 0, 0, TextAlignV::Top, 0, {40, 20, 0, 0}},
        {"box larger", 40, 20, 100, 60, TextAlignV::Top, 0, {100, 60, 0, 0}},
        {"box smaller", 40, 20, 30, 10, TextAlignV::Bottom, 0, {40, 20, 0, 0}},
        {"centre in 60", 40, 20, 0, 60, TextAlignV::Center, 0, {40, 60, 0, 20}},
        {"centre truncates", 40, 21, 0, 60, TextAlignV::Center, 0, {40, 60, 0, 19}},
        {"bottom in 60", 40, 20, 0, 60, TextAlignV::Bottom, 0, {40, 60, 0, 40}},
        {"fractional box", 40, 20, 100.9f, 0, TextAlignV::Top, 0, {100, 20, 0, 0}},
        {"negative box", 40, 20, -100, -5, TextAlignV::Bottom, 0, {40, 20, 0, 0}},
        {"stroke 1.5", 40, 20, 0, 0, TextAlignV::Top, 1.5f, {44, 24, 2, 0}},
        {"stroke in a box", 40, 20, 100, 60, TextAlignV::Center, 1.5f, {104, 64, 2, 20}},
        {"negative stroke", 40, 20, 0, 0, TextAlignV::Top, -3, {40, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        TextBitmapGeometry g;
        ASSERT_TRUE(computeTextBitmapGeometry(c.textWidth, c.textHeight, c.boxWidth, c.boxHeight, c.align,
                                              c.stroke, &g))
            << c.name;
        EXPECT_EQ(g.width, c.expected.width) << c.name;
        EXPECT_EQ(g.height, c.expected.height) << c.name;
        EXPECT_EQ(g.margin, c.expected.margin) << c.name;
        EXPECT_EQ(g.offsetY, c.expected.offsetY) << c.name;
    }

    // A bitmap exactly at the side limit is accepted, but even a 0.5 stroke adds a margin that
    // goes past it; a huge box or the largest float as a stroke is refused.
    TextBitmapGeometry g;
    EXPECT_TRUE(computeTextBitmapGeometry(kMaxTextBitmapSide, 1, 0, 0, TextAlignV::Top, 0, &g));
    EXPECT_FALSE(computeTextBitmapGeometry(kMaxTextBitmapSide, 1, 0, 0, TextAlignV::Top, 0.5f, &g));
    EXPECT_FALSE(computeTextBitmapGeometry(1, 1, 1e30f, 0, TextAlignV::Top, 0, &g));
    EXPECT_FALSE(
        computeTextBitmapGeometry(1, 1, 0, 0, TextAlignV::Top, std::numeric_limits<float>::max(), &g));
}

// A 1.5 stroke adds a 2-pixel margin on each side, so the bitmap grows by 4 each way. Red counts
// pixels of the red stroke, blue counts opaque pixels of the blue fill, and the left and right
// gaps around the ink must match within a pixel.
TEST(TextRendererTest, StrokeAddsAMarginOnEverySideAndOutlinesTheText) {
    TextStyle plain = style("Arial", 30);
    const TextImage unstroked = draw("H", plain);

    TextStyle stroked = plain;
    stroked.strokeEnabled = true;
    stroked.strokeSize = 1.5f;
    stroked.stroke = {255, 0, 0, 255};
    stroked.fill = {0, 0, 255, 255};
    const TextImage image = draw("H", stroked);
    EXPECT_EQ(image.width(), unstroked.width() + 4);
    EXPECT_EQ(image.height(), unstroked.height() + 4);

    // The outline shows in the stroke colour around the fill, and the text
    // keeps its margin on the left as on the right.
    int red = 0, blue = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        const unsigned char* p = image.pixels() + i;
        if (p[0] > 64 && p[2] < 16) ++red;
        if (p[3] == 255 && p[2] == 255) ++blue;
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 10);
    const Ink ink = inkOf(image);
    EXPECT_GT(ink.left, 0);
    EXPECT_NEAR(ink.left, image.width() - 1 - ink.right, 1);
}

} // namespace
} // namespace host
