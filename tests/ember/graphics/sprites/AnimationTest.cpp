/*
 * Checks how Animation turns frame delay units into a duration, clamping at FLT_MAX, and how
 * Animation and AnimationFrame clones share or copy their parts. It also checks how a frame holds
 * its picture and how AnimationCache keeps named animations. The fixture builds on ActionFixture,
 * whose endFrame lets go of objects held only by the autorelease pool. TearDown destroys the
 * AnimationCache singleton before the base teardown so no cached animation outlives a test.
 */
#include "ember/graphics/sprites/Animation.h"

#include "ember/graphics/sprites/AnimationCache.h"
#include "ember/graphics/sprites/AnimationFrame.h"
#include "tests/support/ActionFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Picture;

class AnimationTest : public test::ActionFixture {
protected:
    void TearDown() override {
        AnimationCache::destroyInstance();
        ActionFixture::TearDown();
    }

    // Makes count pictures named p0, p1 and so on.
    static Vector<Picture*> pictures(int count) {
        Vector<Picture*> made;
        for (int i = 0; i < count; ++i)
            made.pushBack(Picture::create("p" + std::to_string(i)));
        return made;
    }
};

TEST_F(AnimationTest, SpriteFramesGetOneUnitEach) {
    Vector<Picture*> frames = pictures(5);
    // Five frames of one unit each at 0.1 s per unit give a 0.5 s duration.
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.1f, 1);
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
    EXPECT_EQ(animation->getLoops(), 1u);
    // Restoring the original frame is off unless it is set.
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
    ASSERT_EQ(animation->getFrames().size(), 5);
    for (ssize_t i = 0; i < 5; ++i) {
        AnimationFrame* frame = animation->getFrames().at(i);
        EXPECT_EQ(frame->getSpriteFrame(), frames.at(i));
        EXPECT_EQ(frame->getDelayUnits(), 1.0f);
        EXPECT_TRUE(frame->getUserInfo().empty());
    }
}

TEST_F(AnimationTest, FramesOfUnequalLengthAddUp) {
    Vector<AnimationFrame*> frames;
    for (float units : {1.0f, 2.0f, 1.0f})
        frames.pushBack(AnimationFrame::create(Picture::create("p"), units, ValueMap()));
    // Units 1 + 2 + 1 give 4, and 4 times 0.25 s gives 1.0 s. The loop count of 3 does not enter
    // the duration.
    Animation* animation = Animation::create(frames, 0.25f, 3);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.0f); // one pass, not three
    EXPECT_EQ(animation->getLoops(), 3u);
    // Shared, not copied.
    EXPECT_EQ(animation->getFrames().at(1), frames.at(1));
}

// Units and a pass that add or multiply up past the largest float are held
// at FLT_MAX, never infinity.
TEST_F(AnimationTest, LengthsPastTheLargestFloatAreTheLongest) {
    // Three units of 2e38 add up to 6e38, above FLT_MAX (about 3.4e38), so the total is held at
    // FLT_MAX. Halving that gives FLT_MAX / 2. A single 3e38 fits, but doubling it overflows, so
    // the duration is held.
    const struct {
        const char* name;
        std::vector<float> units;
        float delay;
        float totalUnits, duration;
    } cases[] = {
        {"units adding up past it", {2e38f, 2e38f, 2e38f}, 2.0f, FLT_MAX, FLT_MAX},
        {"units adding up past it, half a second each", {2e38f, 2e38f, 2e38f}, 0.5f, FLT_MAX, FLT_MAX / 2},
        {"units times the delay past it", {3e38f}, 2.0f, 3e38f, FLT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vector<AnimationFrame*> frames;
        for (float units : c.units)
            frames.pushBack(AnimationFrame::create(Picture::create("p"), units, ValueMap()));
        Animation* animation = Animation::create(frames, c.delay, 1);
        EXPECT_EQ(animation->getTotalDelayUnits(), c.totalUnits);
        EXPECT_EQ(animation->getDuration(), c.duration);
        // A clone reports the same clamped duration.
        EXPECT_EQ(animation->clone()->getDuration(), c.duration);
    }
}

TEST_F(AnimationTest, AnimationCopiesShareFramesAndFrameCopiesCopyThePicture) {
    ValueMap info{{"sound", Value("door")}};
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(Picture::create("a"), 2.0f, info));
    Animation* animation = Animation::create(frames, 0.5f, 2);
    animation->setRestoreOriginalFrame(true);

    Animation* copy = animation->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, animation);
    EXPECT_EQ(copy->getFrames().at(0), frames.at(0));
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 2u);
    // Two units at 0.5 s per unit give a 1.0 s duration.
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);

    AnimationFrame* frame = frames.at(0);
    // A Picture is copied into a new object with the same name, while the delay units and the user
    // info carry over.
    AnimationFrame* frameCopy = frame->clone();
    ASSERT_NE(frameCopy, nullptr);
    auto* picture = dynamic_cast<Picture*>(frameCopy->getSpriteFrame());
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, frame->getSpriteFrame());
    EXPECT_EQ(picture->getName(), "a");
    EXPECT_EQ(frameCopy->getDelayUnits(), 2.0f);
    EXPECT_EQ(frameCopy->getUserInfo().at("sound").asString(), "door");
}

TEST_F(AnimationTest, FrameHoldsItsPictureAndCopiesItsOwnMapSafely) {
    int destroyed = 0;
    // destroyed counts how many times this ref has been destroyed.
    Ref* picture = test::CountedRef::create(&destroyed);
    AnimationFrame* frame = AnimationFrame::create(picture, 1.0f, ValueMap());
    // The frame is retained so it survives endFrame. It holds the picture, which is why nothing is
    // destroyed yet.
    frame->retain();
    endFrame();
    EXPECT_EQ(destroyed, 0);

    frame->getUserInfo()["k"] = Value(1);
    // The frame passes its own user info and picture back in. The map must be read before it is
    // replaced, and the picture must not be let go mid-call; both checks below confirm this.
    frame->initWithSpriteFrame(frame->getSpriteFrame(), 3.0f, frame->getUserInfo());
    EXPECT_EQ(frame->getUserInfo().at("k").asInt(), 1);
    EXPECT_EQ(destroyed, 0);

    // A picture without a copy of its own is shared by the frame's copy.
    EXPECT_EQ(frame->clone()->getSpriteFrame(), picture);

    // The frame drops the picture, but the autoreleased clone made above still holds it.
    frame->setSpriteFrame(nullptr);
    EXPECT_EQ(destroyed, 0); // the copy still holds it
    // Ending the frame releases the clone and with it the last hold on the picture.
    endFrame();
    EXPECT_EQ(destroyed, 1);
    // Balances the retain taken above.
    frame->release();
}

TEST_F(AnimationTest, CacheHoldsNamedAnimationsUntilDestroyed) {
    AnimationCache* cache = AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(AnimationCache::getInstance(), cache);
    EXPECT_EQ(cache->getAnimation("door"), nullptr);

    Animation* animation = Animation::createWithSpriteFrames(pictures(2), 0.2f);
    // The test's own hold keeps the animation countable after the cache lets go of it.
    animation->retain();
    cache->addAnimation(animation, "door");
    EXPECT_EQ(cache->getAnimation("door"), animation);
    EXPECT_EQ(animation->getReferenceCount(), 3u); // pool, test, cache

    // Destroying the cache releases its hold, taking the count from 3 to 2.
    AnimationCache::destroyInstance();
    EXPECT_EQ(animation->getReferenceCount(), 2u);
    // getInstance after destruction builds a fresh, empty cache.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("door"), nullptr);
    // Drops the test's hold. The pool's hold remains until the fixture clears it.
    animation->release();
}

} // namespace
} // namespace ember
