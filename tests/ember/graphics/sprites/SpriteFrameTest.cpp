/*
 * Checks SpriteFrame on its own: create keeps the rect, rotation, offset and untrimmed size in
 * pixels, reports them in points too, and retains the texture it is given; clone makes a second
 * frame with the same geometry that retains the texture as well; initWithTextureFilename takes a
 * texture from the cache by file name without retaining it. Reference counts show each hold: new
 * gives the test one, and each frame adds one until endFrame lets the frames go.
 */
#include "ember/graphics/sprites/SpriteFrame.h"

#include "tests/support/SpriteFixture.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

using SpriteFrameTest = test::SpriteTest;

TEST_F(SpriteFrameTest, KeepsGeometryInPixelsAndPointsAndHoldsItsTexture) {
    auto* texture = new Texture2D();
    // new gives the texture one reference and the frame retains it, making 2.
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(10, 20, 30, 40), true, Vec2(3, -2), Size(50, 60));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(frame->getTexture(), texture);
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(10, 20, 30, 40)));
    // The content scale factor is 1 here, so points equal pixels.
    EXPECT_TRUE(frame->getRect().equals(Rect(10, 20, 30, 40)));
    EXPECT_TRUE(frame->isRotated());
    EXPECT_TRUE(frame->getOffset().equals(Vec2(3, -2)));
    EXPECT_TRUE(frame->getOffsetInPixels().equals(Vec2(3, -2)));
    EXPECT_TRUE(frame->getUntrimmedSizeInPixels().equals(Size(50, 60)));

    endFrame();
    EXPECT_EQ(texture->getReferenceCount(), 1u); // released with the frame
    texture->release();
}

TEST_F(SpriteFrameTest, CloneIsADistinctFrameWithTheSameTextureAndGeometry) {
    auto* texture = new Texture2D();
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(1, 2, 3, 4), true, Vec2(5, 6), Size(7, 8));
    // The copy retains the texture too: the test's, the frame's and the copy's make 3.
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    EXPECT_TRUE(copy->getRectInPixels().equals(frame->getRectInPixels()));
    EXPECT_EQ(copy->isRotated(), frame->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(frame->getOffsetInPixels()));
    EXPECT_TRUE(copy->getUntrimmedSizeInPixels().equals(frame->getUntrimmedSizeInPixels()));
    // Both frames go here, before the test drops its own reference.
    endFrame();
    texture->release();
}

TEST_F(SpriteFrameTest, FrameNamingAFileTakesTheCachedTextureWithoutKeepingIt) {
    writeFile("art.png", test::makePng(test::PngSpec(2, 2, 6, 8, false, std::vector<uint16_t>(16, 255))));
    // A frame may start with no texture at all.
    SpriteFrame* named = SpriteFrame::create(nullptr, Rect(0, 0, 2, 2), false, Vec2(), Size(2, 2));
    EXPECT_EQ(named->getTexture(), nullptr); // no texture, no file

    // The texture comes from the texture cache by file name; the frame does not retain it, so its
    // count stays at 1.
    named->initWithTextureFilename("art.png", Rect(0, 0, 2, 2), false, Vec2(), Size(2, 2));
    Texture2D* texture = named->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(named->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 1u); // only the texture cache holds it

    // A file that cannot be loaded clears the frame's texture rather than keeping art.png.
    named->initWithTextureFilename("missing.png", Rect(), false, Vec2(), Size());
    EXPECT_EQ(named->getTexture(), nullptr);
}

} // namespace
} // namespace ember
