/*
 * Plays Animate on a real Sprite built from SpriteFrames of plain test textures and checks which
 * frame the sprite displays. It also checks that a reverse plays copies of the frames in backward
 * order. Finally, it checks that stopping puts back the sprite's earlier frame, with its texture
 * and untrimmed size, only when the animation asks for that.
 */
#include "ember/animation/Animate.h"

#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "tests/support/SpriteFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace ember {
namespace {

using AnimateOnSpriteTest = test::SpriteTest;

TEST_F(AnimateOnSpriteTest, AnimateShowsFramesOnASprite) {
    Texture2D* texture = plainTexture("/tex", 64, 64);
    SpriteFrame* a = SpriteFrame::create(texture, Rect(0, 0, 16, 16), false, Vec2(), Size(16, 16));
    SpriteFrame* b = SpriteFrame::create(texture, Rect(16, 0, 16, 16), false, Vec2(), Size(16, 16));
    Sprite* sprite = Sprite::create();
    // Two frames of 0.5 s each split the pass at progress 0.5. That is why update(0.75) below
    // lands on b.
    Animate* animate = Animate::create(Animation::createWithSpriteFrames(Vector<SpriteFrame*>{a, b}, 0.5f));
    ASSERT_NE(animate, nullptr);
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
    animate->update(0.75f);
    EXPECT_TRUE(sprite->isFrameDisplayed(b));

    // The sprite is handed a texture rather than a frame. It must keep showing b.
    sprite->showSpriteFrame(texture); // not a frame: ignored
    EXPECT_TRUE(sprite->isFrameDisplayed(b));

    // Played backwards on copies of the frames: b first, then a.
    Animate* back = animate->reverse();
    ASSERT_NE(back, nullptr);
    // The reversed animation's first frame has to be a SpriteFrame, yet a different object from b.
    // This shows the reverse copied the frames.
    Ref* firstBack = back->getAnimation()->getFrames().at(0)->getSpriteFrame();
    ASSERT_NE(dynamic_cast<SpriteFrame*>(firstBack), nullptr);
    EXPECT_NE(firstBack, b);
    back->startWithTarget(sprite);
    back->update(0.0f);
    // isFrameDisplayed(b) is expected to hold even though the sprite was handed a copy of b.
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
    back->update(0.75f);
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
}

TEST_F(AnimateOnSpriteTest, AnimateOnASpritePutsBackItsEarlierPictureWhenAsked) {
    // The earlier picture is a trimmed frame of another texture, so putting
    // it back must bring back the texture, the rect and the offset.
    Texture2D* room = plainTexture("/room", 64, 64);
    Texture2D* sheet = plainTexture("/sheet", 32, 32);
    SpriteFrame* before = SpriteFrame::create(room, Rect(4, 8, 20, 10), false, Vec2(1, -2), Size(24, 16));
    SpriteFrame* shut = SpriteFrame::create(sheet, Rect(0, 0, 16, 16), false, Vec2(), Size(16, 16));
    SpriteFrame* open = SpriteFrame::create(sheet, Rect(16, 0, 16, 16), false, Vec2(), Size(16, 16));

    // The retains keep all three frames alive through each endFrame below. The matching releases
    // come after the loop.
    const std::initializer_list<Ref*> frames{before, shut, open};
    for (Ref* frame : frames)
        frame->retain();
    struct Case {
        bool restore;
        SpriteFrame* shownAfterStop;
        Texture2D* textureAfterStop;
    };
    // With restore on, stopping must bring back before on room. With it off, the sprite keeps the
    // last frame, open on sheet.
    for (const Case& c : {Case{true, before, room}, Case{false, open, sheet}}) {
        SCOPED_TRACE(c.restore ? "restoring" : "keeping the last frame");
        // Each case starts with a new sprite showing before. That way, the first case's restore
        // cannot hide a failure in the second case.
        Sprite* sprite = Sprite::createWithSpriteFrame(before);
        ASSERT_NE(sprite, nullptr);
        Animation* door = Animation::createWithSpriteFrames(Vector<SpriteFrame*>{shut, open}, 0.2f);
        door->setRestoreOriginalFrame(c.restore);
        Animate* animate = Animate::create(door);
        // Kept across the end of the frame, after which only the animate
        // holds the earlier picture the sprite handed it.
        sprite->retain();
        animate->retain();
        animate->startWithTarget(sprite);
        endFrame();
        // Progress 1.0 is the end of the pass, so open on sheet must be showing before stop.
        animate->update(1.0f);
        EXPECT_TRUE(sprite->isFrameDisplayed(open));
        EXPECT_EQ(sprite->getTexture(), sheet);
        animate->stop();
        EXPECT_TRUE(sprite->isFrameDisplayed(c.shownAfterStop));
        EXPECT_EQ(sprite->getTexture(), c.textureAfterStop);
        // The content size must match the untrimmed size of the frame that stays: 24×16 for before
        // and 16×16 for open. Restoring the trimmed rect alone would not be enough.
        EXPECT_TRUE(sprite->getContentSize().equals(c.shownAfterStop->getUntrimmedSize()));
        // These releases match the retains above, so both objects go away at the end of each case.
        animate->release();
        sprite->release();
    }
    for (Ref* frame : frames)
        frame->release();
}

} // namespace
} // namespace ember
