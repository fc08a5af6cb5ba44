/*
 * Plays Animate on FrameNode test doubles, which record the name of each picture they are shown.
 * takeShown hands back the names recorded since the last call and clears the list, so each
 * expectation covers one step. The tests cover when frames start across loops and unequal delay
 * units, restoring the earlier frame on stop, events posted for frames with user info, targets
 * that cannot show frames, degenerate frames, and what reverse and clone share.
 */
#include "ember/animation/Animate.h"

#include "ember/animation/ActionComposition.h"
#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/AnimationFrame.h"
#include "ember/animation/CallFunc.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "tests/support/ActionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

using test::FrameNode;
using test::Picture;
using Shown = std::vector<std::string>;

class AnimateTest : public test::ActionFixture {
protected:
    // Frames named f0, f1, ... with the given delay units.
    static Animation* animation(std::initializer_list<float> units, float delayPerUnit, uint32_t loops) {
        Vector<AnimationFrame*> frames;
        int index = 0;
        for (float unit : units)
            frames.pushBack(
                AnimationFrame::create(Picture::create("f" + std::to_string(index++)), unit, ValueMap()));
        return Animation::create(frames, delayPerUnit, loops);
    }
};

TEST_F(AnimateTest, ShowsFramesAtTheirSplitTimesAcrossLoops) {
    // 4 frames of 1 unit, 2 loops: frames start at 0, .25, .5 and .75 of a
    // pass of 1 s; the action lasts 2 s.
    Animate* animate = Animate::create(animation({1, 1, 1, 1}, 0.25f, 2));
    ASSERT_EQ(animate->getDuration(), 2.0f);
    FrameNode* sprite = frameNode();
    animate->startWithTarget(sprite);

    struct Step {
        float dt;
        Shown shown;
    };
    const Step steps[] = {
        {0.5f, {"f0"}},             // the first step counts as 0 s
        {0.3f, {"f1"}},             // 0.3 s
        {0.5f, {"f2", "f3"}},       // 0.8 s: two frames in one update
        {0.4f, {"f0"}},             // 1.2 s, progress 0.6: the second pass begins
        {0.02f, {}},                // 1.22 s
        {0.8f, {"f1", "f2", "f3"}}, // 2.02 s: progress 1 shows every remaining frame
    };
    for (const Step& step : steps) {
        // step adds each dt to the elapsed time, and the first step counts as 0 s. The comment on
        // each row is the running total.
        animate->step(step.dt);
        EXPECT_EQ(sprite->takeShown(), step.shown) << "after a step of " << step.dt;
    }
    EXPECT_TRUE(animate->isDone());
}

TEST_F(AnimateTest, UnequalFramesStartAtTheirShareOfThePass) {
    // The units 1, 2, 1 at 0.25 s make a 1 s pass. f1 starts at 0.25 s and f2 at 0.75 s, so 0.2
    // and 0.7 fall just before a frame starts, while 0.3 and 0.8 fall just after.
    Animate* animate = Animate::create(animation({1, 2, 1}, 0.25f, 1));
    FrameNode* sprite = frameNode();
    play(animate, sprite, {0.0f});
    EXPECT_EQ(sprite->takeShown(), Shown{"f0"});
    const float times[] = {0.2f, 0.3f, 0.7f, 0.8f};
    const Shown expected[] = {{}, {"f1"}, {}, {"f2"}};
    float elapsed = 0.0f;
    for (size_t i = 0; i < 4; ++i) {
        // step takes a delta, so the gap to the next absolute time is passed in.
        animate->step(times[i] - elapsed);
        elapsed = times[i];
        EXPECT_EQ(sprite->takeShown(), expected[i]) << "at " << times[i];
    }
}

TEST_F(AnimateTest, StopPutsTheEarlierFrameBackOnlyWhenAsked) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restoring" : "keeping the last frame");
        FrameNode* sprite = frameNode();
        sprite->showSpriteFrame(Picture::create("before"));
        // This clears "before" from the record, so only what the animate shows is compared below.
        sprite->takeShown();
        Animation* door = animation({1, 1}, 0.2f, 1);
        door->setRestoreOriginalFrame(restore);

        // Two 0.2 s frames make 0.4 s. The first update counts as 0 s and shows f0. The second, at
        // 0.2 s, shows f1. The third reaches 0.4 s, finishes the action, and puts "before" back if
        // restore is set. The fourth update finds nothing to run.
        manager_->addAction(Animate::create(door), sprite, false);
        endFrame(); // once f0 shows, only the animate holds the earlier frame
        for (int frame = 0; frame < 4; ++frame)
            manager_->update(0.2f);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(sprite), 0u);
        Shown expected{"f0", "f1"};
        if (restore) expected.push_back("before");
        EXPECT_EQ(sprite->takeShown(), expected);
    }
}

TEST_F(AnimateTest, FramesWithUserInformationPostAnEvent) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher is switched on so the frame-displayed events reach the listener.
    dispatcher->setEnabled(true);
    FrameNode* sprite = frameNode();
    std::vector<std::string> seen;
    dispatcher->addCustomEventListener(Animate::FRAME_DISPLAYED_EVENT, [&](EventCustom* event) {
        auto* info = static_cast<AnimationFrameDisplayedInfo*>(event->getUserData());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->target, sprite);
        // The frame "b" has an empty ValueMap. If it posted an event, at("cue") would throw, so
        // only the two frames with user info are expected here.
        seen.push_back(info->userInfo->at("cue").asString());
    });

    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(Picture::create("a"), 1.0f, ValueMap{{"cue", Value("knock")}}));
    frames.pushBack(AnimationFrame::create(Picture::create("b"), 1.0f, ValueMap()));
    frames.pushBack(AnimationFrame::create(Picture::create("c"), 1.0f, ValueMap{{"cue", Value("creak")}}));
    // Three 0.1 s frames make 0.3 s. The steps reach 0 s (a), 0.15 s (past b's start at 0.1 s) and
    // 0.3 s (past c's start at 0.2 s).
    play(Animate::create(Animation::create(frames, 0.1f, 1)), sprite, {0.0f, 0.15f, 0.15f});

    EXPECT_EQ(sprite->takeShown(), (Shown{"a", "b", "c"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"knock", "creak"}));
}

TEST_F(AnimateTest, TargetThatCannotShowFramesIsRefused) {
    Node* plain = node();
    int called = 0;
    Animate* animate = Animate::create(animation({1, 1}, 0.5f, 1));
    // The refused animation still takes its time, so what follows it keeps
    // its place in the sequence.
    manager_->addAction(Sequence::create(animate, CallFunc::create([&called] { ++called; }), nullptr), plain,
                        false);
    manager_->update(0.0f);
    // The animate keeps plain as its original target but refuses it as the target it shows frames
    // on.
    EXPECT_EQ(animate->getTarget(), nullptr);
    EXPECT_EQ(animate->getOriginalTarget(), plain);
    // The two 0.5 s frames make the animate last 1 s. At 0.5 s it is still running, so the
    // callback has not run. At 1.1 s the animate has finished, so the sequence moves on and calls
    // it once.
    manager_->update(0.5f);
    EXPECT_EQ(called, 0);
    manager_->update(0.6f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(plain), 0u);

    Animate* alone = Animate::create(animation({1}, 0.5f, 1));
    manager_->addAction(alone, plain, false);
    manager_->update(0.0f);
    manager_->update(1.0f);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(plain), 0u);
    // With no animation, creation fails and returns null.
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

TEST_F(AnimateTest, DegenerateFramesDoNotBreakTiming) {
    // No delay units at all: every frame starts at once instead of at NaN.
    FrameNode* sprite = frameNode();
    // All the delay units are 0, so the pass has no length, and all three frames show on the first
    // step.
    play(Animate::create(animation({0, 0, 0}, 0.1f, 1)), sprite, {0.0f});
    EXPECT_EQ(sprite->takeShown(), (Shown{"f0", "f1", "f2"}));

    // A frame without a picture is passed over, not handed to the sprite.
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(nullptr, 1.0f, ValueMap()));
    frames.pushBack(AnimationFrame::create(Picture::create("b"), 1.0f, ValueMap()));
    // The two frames make 0.2 s. The 1 s step runs past the end, yet only "b" is recorded.
    play(Animate::create(Animation::create(frames, 0.1f, 1)), sprite, {0.0f, 1.0f});
    EXPECT_EQ(sprite->takeShown(), Shown{"b"});
}

TEST_F(AnimateTest, ReverseCopiesFramesBackwardsAndCopySharesThem) {
    // Units 1 and 3 at 0.1 s give a 0.4 s pass. With two loops, the action lasts 0.8 s.
    Animation* original = animation({1, 3}, 0.1f, 2);
    original->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(original);

    Animate* back = animate->reverse();
    ASSERT_NE(back, nullptr);
    Animation* reversed = back->getAnimation();
    ASSERT_EQ(reversed->getFrames().size(), 2);
    // The reversed first frame is a new object, although it carries f1's picture and its 3 delay
    // units.
    EXPECT_NE(reversed->getFrames().at(0), original->getFrames().at(1));
    EXPECT_EQ(dynamic_cast<Picture*>(reversed->getFrames().at(0)->getSpriteFrame())->getName(), "f1");
    EXPECT_EQ(reversed->getFrames().at(0)->getDelayUnits(), 3.0f);
    EXPECT_TRUE(reversed->getRestoreOriginalFrame());
    EXPECT_EQ(back->getDuration(), animate->getDuration());

    FrameNode* sprite = frameNode();
    // Played backwards, f1 fills the first 0.3 s of the pass. By 0.35 s f0 has started.
    play(back, sprite, {0.0f, 0.35f});
    EXPECT_EQ(sprite->takeShown(), (Shown{"f1", "f0"}));

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    // The clone gets its own Animation, but it holds the very same frame objects as the original.
    EXPECT_NE(copy->getAnimation(), original);
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), original->getFrames().at(0));
    EXPECT_EQ(copy->getDuration(), animate->getDuration());
}

} // namespace
} // namespace ember
