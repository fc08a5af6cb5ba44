/*
 * Builds sprites from textures, rects and sprite frames, then checks the vertex quad each one
 * produces: texture coordinates, vertex positions and vertex colours. It also checks the defaults
 * of an empty sprite and what happens when image files, frame names or animation names are
 * missing. The fixture supplies the texture cache through textures(), solid textures through
 * plainTexture and files on disk through writeFile. The two helpers below read a sprite's quad
 * corner by corner and report which case and corner differ, so each test can state its
 * expectations as plain numbers.
 */
#include "ember/graphics/sprites/Sprite.h"

#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/AnimationCache.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "tests/support/SpriteFixture.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

using SpriteBasicsTest = test::SpriteTest;
using test::corner;

enum { BL, BR, TL, TR };

// Compares corner i of the quad with expected[i] for i from 0 to 3. The case lists are written
// bottom-left, bottom-right, top-left, top-right, so the test relies on corner indexing the quad
// in that order.
void expectTexCoords(const Sprite* sprite, const std::vector<TexCoord>& expected, const char* name) {
    for (int i = 0; i < 4; ++i) {
        const TexCoord& t = corner(sprite->getQuad(), i).texCoord;
        EXPECT_FLOAT_EQ(t.u, expected[i].u) << name << " corner " << i;
        EXPECT_FLOAT_EQ(t.v, expected[i].v) << name << " corner " << i;
    }
}

// Checks that the four vertices form an axis-aligned rectangle between the two given corners, with
// z equal to 0 everywhere.
void expectPositions(const Sprite* sprite, const Vec2& bottomLeft, const Vec2& topRight, const char* name) {
    const ColorTexQuad& q = sprite->getQuad();
    EXPECT_EQ(q.bottomLeft.position, Vec3(bottomLeft.x, bottomLeft.y, 0)) << name;
    EXPECT_EQ(q.bottomRight.position, Vec3(topRight.x, bottomLeft.y, 0)) << name;
    EXPECT_EQ(q.topLeft.position, Vec3(bottomLeft.x, topRight.y, 0)) << name;
    EXPECT_EQ(q.topRight.position, Vec3(topRight.x, topRight.y, 0)) << name;
}

TEST_F(SpriteBasicsTest, EmptySpriteDrawsTheSharedWhiteTexture) {
    Sprite* first = Sprite::create();
    ASSERT_NE(first, nullptr);
    Texture2D* white = textures()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    // A second empty sprite gets the same texture pointer, and the cache still holds one texture,
    // so the white texture is made once and then shared.
    EXPECT_EQ(Sprite::create()->getTexture(), white); // made once
    EXPECT_EQ(textures()->getTextureCount(), 1u);
    EXPECT_TRUE(first->getTextureRect().equals(Rect()));
    EXPECT_TRUE(first->getContentSize().equals(Size()));
    // Not premultiplied: straight alpha, colours not scaled by opacity.
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    EXPECT_FALSE(first->isOpacityModifyRGB());
    EXPECT_EQ(first->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(first->getAtlasIndex(), -1);
    // The description embeds the white texture's GL name, so the expected string is built from
    // getName() and not from a fixed number.
    EXPECT_EQ(first->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(white->getName()) + ">");
}

TEST_F(SpriteBasicsTest, TextureCoordinatesFollowRotationAndVerticalFlip) {
    // 256 x 128 pixels, rect (10, 20, 30, 40).
    const float l = 10 / 256.0f, r = 40 / 256.0f, t = 20 / 128.0f, b = 60 / 128.0f;
    // When the rect is rotated, its 40-pixel height lies along u, giving (10+40)/256, and its
    // 30-pixel width lies along v, giving (20+30)/128.
    const float rr = 50 / 256.0f, rb = 50 / 128.0f; // rotated: height along u, width along v
    struct Case {
        const char* name;
        bool rotated;
        bool flippedY;
        std::vector<TexCoord> corners; // BL, BR, TL, TR
    };
    const Case cases[] = {
        {"upright", false, false, {{l, b}, {r, b}, {l, t}, {r, t}}},
        {"upright, flipped", false, true, {{l, t}, {r, t}, {l, b}, {r, b}}},
        {"rotated", true, false, {{l, t}, {l, rb}, {rr, t}, {rr, rb}}},
        {"rotated, flipped", true, true, {{rr, t}, {rr, rb}, {l, t}, {l, rb}}},
    };
    Texture2D* texture = plainTexture("/tex", 256, 128);
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(10, 20, 30, 40), c.rotated);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedY(c.flippedY);
        expectTexCoords(sprite, c.corners, c.name);
        EXPECT_TRUE(sprite->getContentSize().equals(Size(30, 40))) << c.name;
        // Neither rotation nor flipping changes the geometry. The quad spans the unrotated 30 x 40
        // content size in every case.
        expectPositions(sprite, Vec2(0, 0), Vec2(30, 40), c.name);
    }
}

TEST_F(SpriteBasicsTest, TrimmedFrameSitsAtItsOffsetAndFlippingMirrorsIt) {
    Texture2D* texture = plainTexture("/tex", 64, 64);
    // The quad is centred in the 50 x 60 untrimmed size and then shifted by the offset. x starts
    // at (50-30)/2+3 = 13 and y starts at (60-40)/2-2 = 8.
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 30, 40), false, Vec2(3, -2), Size(50, 60));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(50, 60)));
    expectPositions(sprite, Vec2(13, 8), Vec2(43, 48), "unflipped");
    sprite->setFlippedY(true);
    // Flipping in y negates the y offset, so the quad starts at y = 10+2 = 12 and ends at 52. x is
    // unchanged.
    expectPositions(sprite, Vec2(13, 12), Vec2(43, 52), "flipped");
}

TEST_F(SpriteBasicsTest, RotatedFrameTakesItsUntrimmedSize) {
    Texture2D* texture = plainTexture("/tex", 64, 64);
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 16, 8), true, Vec2(), Size(20, 10));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 10)));
    EXPECT_TRUE(sprite->isTextureRectRotated());
    const ColorTexQuad& q = sprite->getQuad();
    // The 16 x 8 rect is stored rotated, so its 16-pixel width spans 16/64 of v and its 8-pixel
    // height spans 8/64 of u.
    EXPECT_FLOAT_EQ(q.bottomRight.texCoord.v - q.bottomLeft.texCoord.v, 16 / 64.0f); // width along v
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.u - q.bottomLeft.texCoord.u, 8 / 64.0f);      // height along u
}

TEST_F(SpriteBasicsTest, VertexColoursFoldOpacityIntoColourWhenAsked) {
    struct Case {
        Color3B colour;
        bool modifyRGB;
        Color4B expected;
    };
    // The expected values match colour*opacity/255 rounded down: 201*128/255 is about 100.9, which
    // gives 100, and 3*128/255 gives 1. Alpha stays 128 either way, and without modifyRGB the
    // colour is left as set.
    const Case cases[] = {
        {Color3B(255, 255, 255), true, Color4B(128, 128, 128, 128)},
        {Color3B(3, 255, 201), true, Color4B(1, 128, 100, 128)},
        {Color3B(3, 255, 201), false, Color4B(3, 255, 201, 128)},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::create();
        sprite->setOpacityModifyRGB(c.modifyRGB);
        sprite->setColor(c.colour);
        sprite->setOpacity(128);
        for (int i = 0; i < 4; ++i) {
            const Color4B& got = corner(sprite->getQuad(), i).color;
            EXPECT_EQ(got, c.expected)
                << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
        }
    }
}

TEST_F(SpriteBasicsTest, ImageFilesGiveTexturedSpritesAndMissingOnesNone) {
    writeFile("art.png", test::makePng(test::PngSpec(4, 2, 6, 8, false, std::vector<uint16_t>(32, 200))));
    // The image is 4 x 2, so the texture rect covers the whole image.
    Sprite* sprite = Sprite::create("art.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 4, 2)));
    // Decoded images are premultiplied.
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());

    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    // Setting a texture by a missing file name falls back to the shared white texture and an empty
    // rect rather than keeping the old texture.
    sprite->setTexture(std::string("missing.png"));
    EXPECT_EQ(sprite->getTexture(), textures()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect()));
}

TEST_F(SpriteBasicsTest, MissingFramesFailInitialisationAndAreIgnoredBySetters) {
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    Sprite* sprite = Sprite::create();
    // Both init calls fail on an unknown frame name and on a null frame, and the sprite stays
    // usable afterwards.
    EXPECT_FALSE(sprite->initWithSpriteFrameName("unknown.png"));
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr));

    Texture2D* texture = plainTexture("/tex", 64, 64);
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(8, 8, 16, 16), false, Vec2(1, 1), Size(20, 20));
    sprite->setSpriteFrame(frame);
    // The null frame, the unknown frame name and the unknown animation name are all expected to
    // leave the frame set above in place.
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setSpriteFrame("unknown.png");
    sprite->setDisplayFrameWithAnimationName("no such animation", 0);
    AnimationCache::getInstance()->addAnimation(
        Animation::createWithSpriteFrames(Vector<SpriteFrame*>{frame}), "walk");
    // The "walk" animation holds one frame, so indices 1 and -1 are out of range. The frame set
    // before is still the one displayed afterwards.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    sprite->setDisplayFrameWithAnimationName("walk", -1);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_EQ(sprite->getCurrentSpriteFrame(), frame);
}

TEST_F(SpriteBasicsTest, FramesShownAreReportedAsNewEqualFrames) {
    Texture2D* texture = plainTexture("/tex", 64, 64);
    SpriteFrame* a = SpriteFrame::create(texture, Rect(0, 0, 16, 16), false, Vec2(), Size(16, 16));
    SpriteFrame* b = SpriteFrame::create(texture, Rect(16, 0, 8, 16), true, Vec2(2, 0), Size(12, 16));
    Sprite* sprite = Sprite::createWithSpriteFrame(a);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
    EXPECT_FALSE(sprite->isFrameDisplayed(b));
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));

    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(Vector<SpriteFrame*>{a, b}),
                                                "walk");
    // Animation indices are zero-based: index 1 of {a, b} is b.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
    SpriteFrame* shown = sprite->getSpriteFrame();
    // getSpriteFrame answers a new frame object, not b, but one equal to b in rect, rotation and
    // untrimmed size. isFrameDisplayed compares by these values, not by pointer.
    EXPECT_NE(shown, b);
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    EXPECT_TRUE(shown->getRectInPixels().equals(b->getRectInPixels()));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(shown->getUntrimmedSize().equals(Size(12, 16)));
}

} // namespace
} // namespace ember
