#include "ember/widgets/Scale9Sprite.h"

#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "tests/ember/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;
using ui::Scale9Sprite;

// Nine colours, one per cell of a 3 x 3 grid, row by row from the top-left.
const Color4B kCells[9] = {
    {255, 0, 0, 255},     {0, 255, 0, 255},   {0, 0, 255, 255},   // top: red, green, blue
    {255, 255, 0, 255},   {255, 0, 255, 255}, {0, 255, 255, 255}, // middle: yellow, magenta, cyan
    {255, 255, 255, 255}, {128, 0, 0, 255},   {0, 128, 0, 255},   // bottom: white, maroon, dark green
};
Rgba rgba(const Color4B& c) {
    return {c.r, c.g, c.b, c.a};
}

class Scale9SpriteTest : public test::WidgetTest {
protected:
    // A w x h image of 3 x 3 equal cells.
    std::string writeGrid(const std::string& name, int w, int h) {
        return writePng(name, w, h, [w, h](int x, int y) { return kCells[(y * 3 / h) * 3 + x * 3 / w]; });
    }

    // The colour seen at the middle of each of the nine parts of the box
    // (x0, y0, w, h) in target pixels, with the caps l, r (left and right)
    // and t, b (top and bottom) wide: rows from the top.
    static std::vector<Rgba> parts(const test::WidgetPixels& pixels, int x0, int y0, int w, int h, int l,
                                   int r, int t, int b) {
        const int xs[3] = {x0 + l / 2, x0 + l + (w - l - r) / 2, x0 + w - r / 2};
        const int ys[3] = {y0 + h - t / 2, y0 + b + (h - t - b) / 2, y0 + b / 2};
        std::vector<Rgba> seen;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                seen.push_back(pixels.pixel(xs[column], ys[row]));
        }
        return seen;
    }

    static std::vector<Rgba> cells(std::initializer_list<int> order) {
        std::vector<Rgba> out;
        for (int i : order)
            out.push_back(rgba(kCells[i]));
        return out;
    }
};

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeWhileTheMiddleStretches) {
    writeGrid("grid.png", 30, 30);
    Scale9Sprite* s = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 10, 10));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(30, 30));
    EXPECT_EQ(s->getSlices().size(), 9);
    s->setPreferredSize(Size(100, 40));
    s->refreshBeforeVisit();

    struct Case {
        const char* name;
        Sprite* slice;
        Vec2 scale;
        Vec2 anchor;
        Vec2 position;
    };
    const Case cases[] = {
        {"top-left", s->getTopLeftSlice(), Vec2(1, 1), Vec2(1, 0), Vec2(10, 30)},
        {"top", s->getTopSlice(), Vec2(8, 1), Vec2(0.5f, 0), Vec2(50, 30)},
        {"left", s->getLeftSlice(), Vec2(1, 2), Vec2(1, 0.5f), Vec2(10, 20)},
        {"centre", s->getCentreSlice(), Vec2(8, 2), Vec2(0.5f, 0.5f), Vec2(50, 20)},
        {"bottom-right", s->getBottomRightSlice(), Vec2(1, 1), Vec2(0, 1), Vec2(90, 10)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.slice, nullptr) << c.name;
        EXPECT_EQ(Vec2(c.slice->getScaleX(), c.slice->getScaleY()), c.scale) << c.name;
        EXPECT_EQ(c.slice->getAnchorPoint(), c.anchor) << c.name;
        EXPECT_EQ(c.slice->getPosition(), c.position) << c.name;
        EXPECT_EQ(c.slice->getContentSize(), Size(10, 10)) << c.name;
    }
}

TEST_F(Scale9SpriteTest, ZeroInsetsCutTheImageIntoThirds) {
    writeGrid("grid.png", 30, 24);
    Scale9Sprite* s = Scale9Sprite::create("grid.png");
    ASSERT_EQ(s->getSlices().size(), 9);
    EXPECT_EQ(s->getTopLeftSlice()->getTextureRect(), Rect(0, 0, 10, 8));
    EXPECT_EQ(s->getCentreSlice()->getTextureRect(), Rect(10, 8, 10, 8));
    EXPECT_EQ(s->getBottomRightSlice()->getTextureRect(), Rect(20, 16, 10, 8));
}

// Insets with a centre of no width leave nothing to stretch across: the
// caps still reach the content's edges (no division by zero, no NaN), and
// nothing is drawn between them.
TEST_F(Scale9SpriteTest, AZeroWidthCentreKeepsTheCapsAtTheEdges) {
    writeGrid("grid.png", 30, 30);
    Scale9Sprite* s = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 0, 10));
    s->setPreferredSize(Size(100, 40));
    s->refreshBeforeVisit();
    EXPECT_EQ(s->getCentreSlice(), nullptr);
    EXPECT_EQ(s->getTopSlice(), nullptr);
    for (Node* slice : s->getSlices()) {
        EXPECT_TRUE(std::isfinite(slice->getPositionX()) && std::isfinite(slice->getPositionY()));
        EXPECT_TRUE(std::isfinite(slice->getScaleX()) && std::isfinite(slice->getScaleY()));
    }

    test::WidgetPixels pixels(120, 60);
    ASSERT_TRUE(pixels.isComplete());
    s->setPosition(Vec2(60, 30)); // the box is (10, 10) to (110, 50)
    pixels.render({s});
    pixels.save("scale9_zero_width_centre");
    // The right column is the image's columns 10 to 30 (green then blue at
    // the top), ending at the box's right edge.
    EXPECT_TRUE(pixels.pixel(15, 45).near(rgba(kCells[0]))) << pixels.pixel(15, 45);
    EXPECT_TRUE(pixels.pixel(105, 45).near(rgba(kCells[2]))) << pixels.pixel(105, 45);
    EXPECT_TRUE(pixels.pixel(95, 45).near(rgba(kCells[1]))) << pixels.pixel(95, 45);
    EXPECT_TRUE(pixels.pixel(105, 15).near(rgba(kCells[8]))) << pixels.pixel(105, 15);
    EXPECT_TRUE(pixels.pixel(50, 30).near({0, 0, 0, 255})) << pixels.pixel(50, 30);
}

TEST_F(Scale9SpriteTest, ASizeBelowTheCapsMirrorsTheCentreUnclamped) {
    writeGrid("grid.png", 30, 30);
    Scale9Sprite* s = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 10, 10));
    s->setPreferredSize(Size(15, 25));
    s->refreshBeforeVisit();
    EXPECT_FLOAT_EQ(s->getCentreSlice()->getScaleX(), -0.5f);
    EXPECT_FLOAT_EQ(s->getCentreSlice()->getScaleY(), 0.5f);
}

TEST_F(Scale9SpriteTest, NewCapInsetsKeepTheContentSize) {
    writeGrid("grid.png", 30, 30);
    Scale9Sprite* s = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 10, 10));
    s->setPreferredSize(Size(100, 40));
    s->setCapInsets(Rect(5, 6, 20, 12));
    EXPECT_EQ(s->getContentSize(), Size(100, 40));
    EXPECT_EQ(s->getCapInsets(), Rect(5, 6, 20, 12));
    EXPECT_EQ(s->getInsetLeft(), 5);
    EXPECT_EQ(s->getInsetTop(), 6);
    EXPECT_EQ(s->getInsetRight(), 5);
    EXPECT_EQ(s->getInsetBottom(), 12);
    EXPECT_EQ(s->getTopLeftSlice()->getContentSize(), Size(5, 6));
}

TEST_F(Scale9SpriteTest, FlippingHoldsTheNegatedScaleAndAnswersItBack) {
    Scale9Sprite* s = Scale9Sprite::create();
    s->setScale(2);
    s->setFlippedX(true);
    EXPECT_FLOAT_EQ(s->getScaleX(), 2);
    EXPECT_FLOAT_EQ(s->Node::getScaleX(), -2);
    s->setScaleX(3);
    EXPECT_FLOAT_EQ(s->Node::getScaleX(), -3);
    s->setFlippedY(true);
    EXPECT_FLOAT_EQ(s->getScaleY(), 2);
    EXPECT_FLOAT_EQ(s->Node::getScaleY(), -2);
    s->setFlippedX(false);
    EXPECT_FLOAT_EQ(s->Node::getScaleX(), 3);
    EXPECT_FLOAT_EQ(s->getScale(), 3);
}

TEST_F(Scale9SpriteTest, AnEmptyOrUnloadableImageDrawsNothing) {
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSprite(), nullptr);
    Scale9Sprite* missing = Scale9Sprite::create("no-such.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    test::WidgetPixels pixels(40, 40);
    missing->setPreferredSize(Size(20, 20));
    missing->setPosition(Vec2(20, 20));
    pixels.render({empty, missing});
    EXPECT_EQ(pixels.pixel(20, 20), (Rgba{0, 0, 0, 255}));
}

// What a person would see: the nine parts of a stretched grid, its mirror,
// the whole image with nine-slice off, and the grey state.
TEST_F(Scale9SpriteTest, StretchedFlippedWholeAndGreyImagesAsDrawn) {
    writeGrid("grid.png", 30, 30);
    test::WidgetPixels pixels(120, 60);
    ASSERT_TRUE(pixels.isComplete());
    struct Case {
        const char* name;
        std::function<void(Scale9Sprite*)> set;
        std::vector<Rgba> seen; // the nine parts of the 100 x 40 box, rows from the top
    };
    const Case cases[] = {
        {"scale9_stretched", [](Scale9Sprite*) {}, cells({0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"scale9_flipped_x", [](Scale9Sprite* s) { s->setFlippedX(true); },
         cells({2, 1, 0, 5, 4, 3, 8, 7, 6})},
        {"scale9_flipped_y", [](Scale9Sprite* s) { s->setFlippedY(true); },
         cells({6, 7, 8, 3, 4, 5, 0, 1, 2})},
    };
    for (const Case& c : cases) {
        Scale9Sprite* s = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 10, 10));
        s->setPreferredSize(Size(100, 40));
        s->setPosition(Vec2(60, 30));
        c.set(s);
        pixels.render({s});
        pixels.save(c.name);
        const std::vector<Rgba> seen = parts(pixels, 10, 10, 100, 40, 10, 10, 10, 10);
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i].near(c.seen[i])) << c.name << " part " << i << ": " << seen[i];
        EXPECT_EQ(pixels.pixel(5, 30), (Rgba{0, 0, 0, 255})) << c.name;
        EXPECT_EQ(pixels.pixel(60, 55), (Rgba{0, 0, 0, 255})) << c.name;
    }

    // Nine-slice off: the whole image, unstretched, centred on the box.
    Scale9Sprite* whole = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 10, 10));
    whole->setScale9Enabled(false);
    whole->setPreferredSize(Size(100, 40));
    whole->setPosition(Vec2(60, 30));
    pixels.render({whole});
    pixels.save("scale9_off_whole_image");
    EXPECT_TRUE(pixels.pixel(50, 40).near(rgba(kCells[0]))) << pixels.pixel(50, 40);
    EXPECT_TRUE(pixels.pixel(60, 30).near(rgba(kCells[4]))) << pixels.pixel(60, 30);
    EXPECT_TRUE(pixels.pixel(70, 20).near(rgba(kCells[8]))) << pixels.pixel(70, 20);
    EXPECT_EQ(pixels.pixel(20, 30), (Rgba{0, 0, 0, 255}));

    // Grey: each colour becomes its luminance.
    Scale9Sprite* grey = Scale9Sprite::create("grid.png", Rect::ZERO, Rect(10, 10, 10, 10));
    grey->setPreferredSize(Size(100, 40));
    grey->setPosition(Vec2(60, 30));
    grey->setState(Scale9Sprite::State::GRAY);
    pixels.render({grey});
    pixels.save("scale9_grey");
    const std::vector<Rgba> seen = parts(pixels, 10, 10, 100, 40, 10, 10, 10, 10);
    for (int i = 0; i < 9; ++i) {
        const Color4B c = kCells[i];
        const int luma = static_cast<int>(0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b);
        EXPECT_TRUE(seen[static_cast<size_t>(i)].near({luma, luma, luma, 255}, 3))
            << "part " << i << ": " << seen[static_cast<size_t>(i)];
    }
    // Back to normal: the colours return; the grey program was made once.
    const size_t programs = GLProgramCache::getInstance()->size();
    grey->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(GLProgramCache::getInstance()->size(), programs);
    grey->setState(Scale9Sprite::State::NORMAL);
    pixels.render({grey});
    EXPECT_TRUE(parts(pixels, 10, 10, 100, 40, 10, 10, 10, 10)[0].near(rgba(kCells[0])));
}

// The same image stored turned a quarter clockwise in a sheet, at (4, 2):
// its slices take rotated rectangles and it draws as the upright one does.
TEST_F(Scale9SpriteTest, ARotatedFrameDrawsLikeTheUprightImage) {
    const int w = 30, h = 24;
    auto grid = [w, h](int x, int y) { return kCells[(y * 3 / h) * 3 + x * 3 / w]; };
    writePng("upright.png", w, h, grid);
    // Image pixel (x, y) lies at (4 + h - 1 - y, 2 + x) of a 32 x 34 sheet.
    writePng("sheet.png", 32, 34, [&](int sx, int sy) {
        const int x = sy - 2, y = h - 1 - (sx - 4);
        if (x < 0 || x >= w || y < 0 || y >= h) return Color4B(40, 40, 40, 255);
        return grid(x, y);
    });
    Texture2D* sheet = director()->getTextureCache()->addImage("sheet.png");
    Texture2D* upright = director()->getTextureCache()->addImage("upright.png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(upright, nullptr);
    sheet->setAliasTexParameters();
    upright->setAliasTexParameters();
    SpriteFrame* turned = SpriteFrame::create(sheet, Rect(4, 2, w, h), true, Vec2::ZERO, Size(w, h));
    const Rect insets(10, 8, 10, 8);

    test::WidgetPixels pixels(120, 60);
    ASSERT_TRUE(pixels.isComplete());
    std::vector<std::vector<Rgba>> seen;
    for (Scale9Sprite* s : {Scale9Sprite::create("upright.png", Rect::ZERO, insets),
                            Scale9Sprite::createWithSpriteFrame(turned, insets)}) {
        ASSERT_NE(s, nullptr);
        s->setPreferredSize(Size(100, 40));
        s->setPosition(Vec2(60, 30));
        pixels.render({s});
        seen.push_back(parts(pixels, 10, 10, 100, 40, 10, 10, 8, 8));
    }
    pixels.save("scale9_rotated_frame");
    EXPECT_EQ(seen[0], cells({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(seen[1], seen[0]);
}

// A 20 x 20 grid at (10, 10) of a sheet whose other pixels are orange: cap
// insets reaching past the frame on both axes cut no slice outside it, so
// nothing orange is drawn.
TEST_F(Scale9SpriteTest, InsetsPastTheFrameCutNoSliceOutsideIt) {
    const Color4B orange(255, 128, 0, 255);
    writePng("sheet.png", 40, 40, [&](int x, int y) {
        if (x < 10 || x >= 30 || y < 10 || y >= 30) return orange;
        return kCells[((y - 10) * 3 / 20) * 3 + (x - 10) * 3 / 20];
    });
    Texture2D* sheet = director()->getTextureCache()->addImage("sheet.png");
    ASSERT_NE(sheet, nullptr);
    sheet->setAliasTexParameters();
    const Rect frameRect(10, 10, 20, 20);
    SpriteFrame* frame = SpriteFrame::create(sheet, frameRect, false, Vec2::ZERO, Size(20, 20));
    test::WidgetPixels pixels(120, 60);
    ASSERT_TRUE(pixels.isComplete());
    const Rect insets[] = {Rect(5, 5, 30, 30), Rect(25, 25, 5, 5)};
    for (const Rect& inset : insets) {
        SCOPED_TRACE(testing::Message() << inset.origin.x << ", " << inset.origin.y << ", "
                                        << inset.size.width << ", " << inset.size.height);
        Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame, inset);
        ASSERT_NE(s, nullptr);
        for (Node* slice : s->getSlices()) {
            const Rect r = static_cast<Sprite*>(slice)->getTextureRect();
            EXPECT_TRUE(r.getMinX() >= frameRect.getMinX() && r.getMaxX() <= frameRect.getMaxX() &&
                        r.getMinY() >= frameRect.getMinY() && r.getMaxY() <= frameRect.getMaxY())
                << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height;
        }
        s->setPreferredSize(Size(100, 40));
        s->setPosition(Vec2(60, 30));
        pixels.render({s});
        pixels.save("scale9_insets_past_frame");
        int outside = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 120; ++x)
                outside += pixels.pixel(x, y).near(rgba(orange), 8) ? 1 : 0;
        }
        EXPECT_EQ(outside, 0);
    }
}

} // namespace
} // namespace ember
