/*
 * Checks MoveBy and MoveTo positions at fixed times in 2-D and 3-D. It also checks that moves run
 * on one node add their deltas, and that a MoveTo keeps an offset applied by something else
 * halfway through. Finally, it checks reverse, clone and stop, including that MoveTo has no
 * reverse.
 */
#include "ember/animation/MoveBy.h"

#include "tests/support/ActionFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace ember {
namespace {

class MoveByTest : public test::ActionFixture {};

TEST_F(MoveByTest, PositionsAtPinnedTimes) {
    struct Case {
        const char* name;
        MoveBy* action;
        Vec3 start;
        std::vector<float> deltas;
        Vec3 expected;
    };
    // The quarter case is 0.5 s of 2 s, giving (10 + 25, 10 − 12.5). MoveTo to a 2-D point treats
    // its z as 0, so at half it is x = 60 and z = 4 → 2. The 3-D delta of 8 at a quarter raises z
    // from 3 to 5. The 0 s move becomes FLT_EPSILON, so a 0.01 s step finishes it.
    const Case cases[] = {
        {"first step counts as 0 s", MoveBy::create(2.0f, Vec2(100, -50)), {10, 10, 0}, {0.7f}, {10, 10, 0}},
        {"a quarter", MoveBy::create(2.0f, Vec2(100, -50)), {10, 10, 0}, {0.0f, 0.5f}, {35, -2.5f, 0}},
        {"past the end stops at the delta",
         MoveBy::create(2.0f, Vec2(100, -50)),
         {10, 10, 0},
         {0.0f, 3.0f},
         {110, -40, 0}},
        {"3-D delta moves z", MoveBy::create(1.0f, Vec3(0, 0, 8)), {1, 2, 3}, {0.0f, 0.25f}, {1, 2, 5}},
        {"to a 2-D point takes z to 0",
         MoveTo::create(2.0f, Vec2(100, 0)),
         {20, 0, 4},
         {0.0f, 1.0f},
         {60, 0, 2}},
        {"to a 3-D point", MoveTo::create(1.0f, Vec3(0, 0, -6)), {4, 4, 2}, {0.0f, 1.0f}, {0, 0, -6}},
        {"zero duration: 0 then 1", MoveBy::create(0.0f, Vec2(10, 0)), {0, 0, 0}, {0.0f, 0.01f}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        target->setPosition3D(c.start);
        // play runs no steps here. The case's deltas follow through step.
        play(c.action, target, {});
        for (float dt : c.deltas)
            c.action->step(dt);
        Vec3 at = target->getPosition3D();
        EXPECT_FLOAT_EQ(at.x, c.expected.x);
        EXPECT_FLOAT_EQ(at.y, c.expected.y);
        EXPECT_FLOAT_EQ(at.z, c.expected.z);
    }
}

TEST_F(MoveByTest, MovesOnOneNodeAddUp) {
    Node* target = node();
    target->setPosition(0.0f, 0.0f);
    manager_->addAction(MoveBy::create(1.0f, Vec2(10, 0)), target, false);
    manager_->addAction(MoveBy::create(2.0f, Vec2(0, 20)), target, false);
    // After 0.5 s the first move is half done (x = 5) and the second a quarter done (y = 5). After
    // 2 s both are done, at (10, 20). Each move adds its own share on top of the other's.
    manager_->update(0.0f);
    manager_->update(0.5f);
    EXPECT_EQ(target->getPosition(), Vec2(5, 5));
    manager_->update(1.5f);
    EXPECT_EQ(target->getPosition(), Vec2(10, 20));
}

TEST_F(MoveByTest, MoveToKeepsMovementOthersApplied) {
    Node* target = node();
    target->setPosition(0.0f, 0.0f);
    MoveTo* action = MoveTo::create(1.0f, Vec2(40, 0));
    play(action, target, {0.0f, 0.5f});
    EXPECT_EQ(target->getPosition(), Vec2(20, 0));
    // The nudge of 7 on y stays through the rest of the move, so the MoveTo ends at (40, 7)
    // instead of (40, 0).
    target->setPosition(target->getPosition() + Vec2(0, 7)); // someone else nudges it
    action->step(0.5f);
    EXPECT_EQ(target->getPosition(), Vec2(40, 7));
}

TEST_F(MoveByTest, ReverseCopyAndMissingTarget) {
    Node* target = node();
    target->setPosition(5.0f, 5.0f);
    MoveBy* action = MoveBy::create(1.5f, Vec2(3, -4));
    MoveBy* back = action->reverse();
    MoveBy* copy = action->clone();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(back->getDuration(), 1.5f);
    EXPECT_EQ(copy->getDuration(), 1.5f);
    // MoveTo has no reverse, but its clone keeps the duration.
    EXPECT_EQ(MoveTo::create(1.0f, Vec2(1, 1))->reverse(), nullptr);
    EXPECT_EQ(MoveTo::create(1.0f, Vec2(1, 1))->clone()->getDuration(), 1.0f);

    // The copy moves (5, 5) by (3, −4) to (8, 1). The reverse then moves it by (−3, 4), back to
    // (5, 5).
    play(copy, target, {0.0f, 2.0f});
    EXPECT_EQ(target->getPosition(), Vec2(8, 1));
    play(back, target, {0.0f, 2.0f});
    EXPECT_EQ(target->getPosition(), Vec2(5, 5));

    // Stopped: updates change nothing.
    back->stop();
    // The update runs halfway through the move but is expected to leave the node at (5, 5).
    back->update(0.5f);
    EXPECT_EQ(target->getPosition(), Vec2(5, 5));
}

} // namespace
} // namespace ember
