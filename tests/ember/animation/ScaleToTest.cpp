/*
 * Checks ScaleTo and ScaleBy on the shared action fixture: the scale at set times, a pulse and its
 * reverse returning to the start, `clone` and `reverse`, and refusing a reverse whose inverse
 * factor is not finite. The fixture's `node()` gives a fresh target, `play` starts an action on it
 * and applies any given deltas, and `manager_` drives actions frame by frame through the action
 * manager.
 */
#include "ember/animation/ScaleTo.h"

#include "ember/animation/ActionComposition.h"
#include "tests/support/ActionFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ember {
namespace {

class ScaleToTest : public test::ActionFixture {};

struct Scales {
    float x, y, z;
};

TEST_F(ScaleToTest, ScalesAtPinnedTimes) {
    struct Case {
        const char* name;
        ScaleTo* action;
        Scales start;
        std::vector<float> deltas;
        Scales expected;
    };
    // The very first step counts as 0 s whatever its delta. For each axis the scale is start +
    // (end − start) × progress. Halfway from (1, 2, 5) to 3 gives (2, 2.5, 4). Halfway from 2
    // through the three-scale targets (0, 2, 4) gives (1, 2, 3). ScaleBy ends at start × factor:
    // (1.5, 2, 0.5) × 2 = (3, 4, 1).
    const Case cases[] = {
        {"first step counts as 0 s", ScaleTo::create(1.0f, 3.0f), {1, 1, 1}, {0.6f}, {1, 1, 1}},
        {"one scale for all axes", ScaleTo::create(1.0f, 3.0f), {1, 2, 5}, {0.0f, 0.5f}, {2, 2.5f, 4}},
        {"two scales take z to 1", ScaleTo::create(1.0f, 2.0f, 4.0f), {1, 1, 3}, {0.0f, 1.0f}, {2, 4, 1}},
        {"three scales", ScaleTo::create(2.0f, 0.0f, 2.0f, 4.0f), {2, 2, 2}, {0.0f, 1.0f}, {1, 2, 3}},
        {"by multiplies what is there",
         ScaleBy::create(1.0f, 2.0f),
         {1.5f, 2, 0.5f},
         {0.0f, 1.0f},
         {3, 4, 1}},
        {"by per axis", ScaleBy::create(1.0f, 2.0f, 0.5f, 1.0f), {2, 2, 2}, {0.0f, 0.5f}, {3, 1.5f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        target->setScaleX(c.start.x);
        target->setScaleY(c.start.y);
        target->setScaleZ(c.start.z);
        // With no deltas, `play` only starts the action; the case's own deltas are stepped just
        // below.
        play(c.action, target, {});
        for (float dt : c.deltas)
            c.action->step(dt);
        EXPECT_FLOAT_EQ(target->getScaleX(), c.expected.x);
        EXPECT_FLOAT_EQ(target->getScaleY(), c.expected.y);
        EXPECT_FLOAT_EQ(target->getScaleZ(), c.expected.z);
    }
}

TEST_F(ScaleToTest, PulseAndItsReverseReturnToTheStart) {
    Node* target = node();
    ScaleBy* grow = ScaleBy::create(0.065f, 1.15f);
    Sequence* pulse = Sequence::create(grow, grow->reverse(), nullptr);
    manager_->addAction(pulse, target, false);
    manager_->update(0.0f);
    // Grow and shrink take 2 × 0.065 = 0.13 s, and nine frames of 1/60 s (0.15 s) cover both.
    for (int frame = 0; frame < 9; ++frame)
        manager_->update(1.0f / 60);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
    // Scaling by 1.15 and then by 1 / 1.15 returns to 1, within float error.
    EXPECT_NEAR(target->getScaleX(), 1.0f, 1e-6);
    EXPECT_NEAR(target->getScaleY(), 1.0f, 1e-6);
    EXPECT_NEAR(target->getScaleZ(), 1.0f, 1e-6);
}

TEST_F(ScaleToTest, ReverseAndCopy) {
    // A ScaleTo has no reverse, since its end scale does not depend on where it started.
    EXPECT_EQ(ScaleTo::create(1.0f, 2.0f)->reverse(), nullptr);

    Node* target = node();
    target->setScaleZ(7.0f);
    // The copy of a two-scale ScaleTo still takes z to 1.
    ScaleTo* copy = ScaleTo::create(0.5f, 2.0f, 3.0f)->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 0.5f);
    play(copy, target, {0.0f, 1.0f});
    EXPECT_FLOAT_EQ(target->getScaleZ(), 1.0f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 3.0f);

    ScaleBy* by = ScaleBy::create(0.5f, 2.0f, 4.0f, 0.5f);
    ScaleBy* back = by->reverse();
    ScaleBy* byCopy = by->clone();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(byCopy, nullptr);
    // From (2, 3, 1), which the copied ScaleTo left, a factor of (2, 4, 0.5) gives (4, 12, 0.5).
    // The reverse then brings the node back to (2, 3, 1).
    play(byCopy, target, {0.0f, 1.0f});
    EXPECT_FLOAT_EQ(target->getScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 12.0f);
    EXPECT_FLOAT_EQ(target->getScaleZ(), 0.5f);
    play(back, target, {0.0f, 1.0f});
    EXPECT_FLOAT_EQ(target->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(target->getScaleZ(), 1.0f);
}

// Scaling by 0 cannot be undone: its reverse would scale by infinity, and a
// node left at scale 0 would get NaN. Such a ScaleBy has no reverse.
TEST_F(ScaleToTest, AFactorWhoseInverseIsNotFiniteHasNoReverse) {
    struct Case {
        const char* name;
        Scales factors;
        bool reversible;
    };
    const Case cases[] = {
        {"zero", {0, 0, 0}, false},
        {"zero on one axis", {2, 0, 1}, false},
        {"too small to invert", {1, 1, 1e-45f}, false},
        {"not a number", {std::nanf(""), 1, 1}, false},
        {"small but invertible", {1e-30f, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScaleBy* by = ScaleBy::create(0.5f, c.factors.x, c.factors.y, c.factors.z);
        ScaleBy* back = nullptr;
        const std::vector<std::string> said = test::captureLog([&] { back = by->reverse(); });
        EXPECT_EQ(back != nullptr, c.reversible);
        // Each refused reverse logs exactly one line; an accepted one logs nothing.
        EXPECT_EQ(said.size(), c.reversible ? 0u : 1u);
    }

    // A pulse down to nothing and back is refused whole; the node keeps its scale.
    Node* target = node();
    ScaleBy* vanish = ScaleBy::create(0.1f, 0.0f);
    manager_->addAction(Sequence::create(vanish, vanish->reverse(), nullptr), target, false);
    manager_->update(0.0f);
    manager_->update(1.0f);
    // Even after 1 s, far past the 0.1 s duration, the scale is still 1.
    EXPECT_EQ(target->getScaleX(), 1.0f);
}

} // namespace
} // namespace ember
