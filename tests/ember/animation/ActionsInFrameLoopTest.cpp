/*
 * Runs actions through the director's own mainLoop on a virtual clock inside a recording scene,
 * and checks position, scale and opacity after every frame. SetUp installs the clock first, then
 * runs the scene and ticks once so the scene is entered before any test adds nodes. Each tick
 * moves the clock forward by one frame before calling mainLoop. TearDown resets all process state
 * so the next test starts from a fresh director.
 */
#include "ember/animation/ActionComposition.h"
#include "ember/animation/Animate.h"
#include "ember/graphics/sprites/Animation.h"
#include "ember/animation/Fades.h"
#include "ember/animation/MoveBy.h"
#include "ember/animation/ScaleTo.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "host/app/ProcessState.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/ActionFixture.h"
#include "tests/support/RecordingScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::FrameNode;
using test::Picture;

// Actions driven by the director's own frame loop under a virtual clock.
// Frames are 1/8 s apart so elapsed times add up exactly in floats.
class ActionsInFrameLoopTest : public ::testing::Test {
protected:
    // This is 0.125 s. A binary float holds that value exactly, so sums such as 0.625 s compare
    // equal without rounding error.
    static constexpr int64_t kFrame = 125000; // microseconds

    void SetUp() override {
        // The clock must be installed before the first mainLoop, so that every frame delta the
        // loop reads comes from virtual time.
        host::Clock::install(&clock_);
        Director::getInstance()->runWithScene(test::RecordingScene::create("room", &trace_));
        tick(); // enters the scene
    }

    void TearDown() override { host::ProcessState::resetAll(); }

    void tick() {
        // The clock is advanced first, so each mainLoop call sees exactly one 0.125 s frame as its
        // delta.
        clock_.advanceMicroseconds(kFrame);
        Director::getInstance()->mainLoop();
    }

    // This returns the node unchanged with its real type, so a caller can add a FrameNode and keep
    // using FrameNode calls on the result.
    template <typename T> T* addToScene(T* node) {
        Director::getInstance()->getRunningScene()->addChild(node);
        return node;
    }

    host::VirtualClock clock_;
    std::vector<std::string> trace_;
};

TEST_F(ActionsInFrameLoopTest, SequenceOfMoveAndFadeFrameByFrame) {
    Node* node = addToScene(test::RecordingNode::create("ghost"));
    node->setPosition(0.0f, 0.0f);
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(60, 0)), FadeOut::create(0.5f), nullptr));

    struct Frame {
        float x;
        int opacity;
    };
    // The first frame after runAction counts as 0 s.
    const Frame frames[] = {{0, 255},  {15, 255}, {30, 255}, {45, 255}, {60, 255},
                            {60, 191}, {60, 127}, {60, 63},  {60, 0}};
    for (size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); ++i) {
        tick();
        EXPECT_FLOAT_EQ(node->getPositionX(), frames[i].x) << "frame " << i;
        EXPECT_EQ(node->getOpacity(), frames[i].opacity) << "frame " << i;
    }
    // Frame 8 ends at exactly 1 s, the sum of both parts. The sequence has finished there, so the
    // node runs no actions.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsInFrameLoopTest, RepeatsAndSpawnsKeepTimeAcrossFrames) {
    Node* node = addToScene(test::RecordingNode::create("ghost"));
    node->setPosition(100.0f, 0.0f);
    MoveBy* drift = MoveBy::create(0.25f, Vec2(30, 0));
    // The drift goes 30 units right and then back, 0.25 s each, moving 15 units per frame. The x
    // values are therefore 100, 115, 130, 115, 100, and the cycle then repeats.
    node->runAction(RepeatForever::create(Sequence::create(drift, drift->reverse(), nullptr)));
    // The scale reaches 2 after two frames, going 1 → 1.5 → 2. The fade to 0 over 0.5 s gives 191,
    // 127, 63 and then 0 at frame 4, where the spawn ends.
    node->runAction(Spawn::create(ScaleTo::create(0.25f, 2.0f), FadeTo::create(0.5f, 0), nullptr));

    struct Frame {
        float x;
        float scale;
        int opacity;
    };
    const Frame frames[] = {{100, 1, 255}, {115, 1.5f, 191}, {130, 2, 127}, {115, 2, 63},
                            {100, 2, 0},   {115, 2, 0},      {130, 2, 0}};
    for (size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); ++i) {
        tick();
        EXPECT_FLOAT_EQ(node->getPositionX(), frames[i].x) << "frame " << i;
        EXPECT_FLOAT_EQ(node->getScale(), frames[i].scale) << "frame " << i;
        EXPECT_EQ(node->getOpacity(), frames[i].opacity) << "frame " << i;
    }
    // Only the repeat is left, because the spawn finished at 0.5 s.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u); // the repeat never ends
}

TEST_F(ActionsInFrameLoopTest, ZeroDurationTakesTwoFrames) {
    Node* node = addToScene(test::RecordingNode::create("n"));
    node->setPosition(0.0f, 0.0f);
    // The 0 s duration is stored as FLT_EPSILON. The first tick counts as 0 s, so nothing moves.
    // The second tick adds 0.125 s, which goes far past the end, so the node jumps the full 10
    // units.
    node->runAction(MoveBy::create(0.0f, Vec2(10, 0)));
    tick();
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    tick();
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsInFrameLoopTest, DoorAnimationLeavesItsLastFrame) {
    FrameNode* door = addToScene(FrameNode::create());
    Vector<Picture*> pictures;
    pictures.pushBack(Picture::create("closed"));
    pictures.pushBack(Picture::create("open"));
    // Two pictures of 0.125 s each with one loop make a 0.25 s action. "closed" shows at 0 s and
    // "open" at 0.125 s, and the action ends at 0.25 s. Four ticks leave time to spare.
    door->runAction(Animate::create(Animation::createWithSpriteFrames(pictures, 0.125f, 1)));
    for (int frame = 0; frame < 4; ++frame)
        tick();
    EXPECT_EQ(door->takeShown(), (std::vector<std::string>{"closed", "open"}));
    EXPECT_EQ(door->getNumberOfRunningActions(), 0u);
}

} // namespace
} // namespace ember
