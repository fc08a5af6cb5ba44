/*
 * Tests the composite actions Sequence, Spawn and RepeatForever. Probe actions and marks write
 * into one journal that the fixture owns, and take() drains it, so each expectation sees only the
 * events since the last drain. Each test builds a composite and drives it through the fixture's
 * play helper, direct step or update calls, or the action manager. It then checks the journal
 * (events read as name@progress or "name stop") or the node's position, scale and opacity.
 */
#include "ember/animation/ActionComposition.h"

#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/ExtraAction.h"
#include "ember/animation/Fades.h"
#include "ember/animation/MoveBy.h"
#include "ember/animation/ScaleTo.h"
#include "tests/support/ActionFixture.h"
#include "tests/support/ProbeAction.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::ProbeAction;
using test::ProbeJournal;
using Events = std::vector<std::string>;

class ActionCompositionTest : public test::ActionFixture {
protected:
    // The probe logs its progress and its stop into journal_ under the given name.
    ProbeAction* probe(const char* name, float duration = 1.0f) {
        return ProbeAction::create(name, duration, &journal_);
    }
    // The lambda captures name as a raw pointer, so only string literals or other strings that
    // outlive the callback may be passed.
    CallFunc* mark(const char* name) {
        return CallFunc::create([this, name] { journal_.events.push_back(name); });
    }
    // The swap leaves journal_ empty, so the next take() returns only the events logged after this
    // one.
    Events take() {
        Events taken;
        taken.swap(journal_.events);
        return taken;
    }

    ProbeJournal journal_; // outlives the probes, which die in TearDown
};

TEST_F(ActionCompositionTest, FactoriesRefuseNullPartsAndFoldTheRest) {
    FiniteTimeAction* a = probe("a");
    FiniteTimeAction* b = probe("b", 2.0f);
    // MoveTo has no reverse, so this gives a real null to place among a composite's parts.
    FiniteTimeAction* noReverse = MoveTo::create(1.0f, Vec2(1, 1))->reverse();
    ASSERT_EQ(noReverse, nullptr);

    struct Case {
        const char* name;
        ActionInterval* made;
        float duration; // < 0: expect null
    };
    // Sequences sum their parts and spawns take the longest. For example, a(1) + b(2) + c(1) = 4,
    // and a spawn of a(1), b(2), a(1) gives 2. Any null part, an empty list, or parts after the
    // terminator gives null.
    const Case cases[] = {
        {"sequence of one pairs it with a filler", Sequence::create(a, nullptr), 1.0f},
        {"sequence of three sums", Sequence::create(a, b, probe("c"), nullptr), 4.0f},
        {"sequence without terminator", Sequence::create(a, b), 3.0f},
        {"sequence of nothing", Sequence::create(nullptr), -1.0f},
        {"sequence with an empty list", Sequence::createWithVariableList({}), -1.0f},
        {"sequence with a null part", Sequence::create(a, noReverse, b, nullptr), -1.0f},
        {"sequence with a null last part", Sequence::create(a, noReverse), -1.0f},
        {"sequence with parts after the end", Sequence::create(a, nullptr, b), -1.0f},
        {"two-action sequence with a null", Sequence::createWithTwoActions(nullptr, a), -1.0f},
        {"spawn of one", Spawn::create(b, nullptr), 2.0f},
        {"spawn of three takes the longest", Spawn::create(a, b, a, nullptr), 2.0f},
        {"spawn with a null part", Spawn::create(a, noReverse, nullptr), -1.0f},
        {"two-action spawn with a null", Spawn::createWithTwoActions(a, nullptr), -1.0f},
        {"repeat of null", RepeatForever::create(nullptr), -1.0f},
        {"two instants get the smallest duration", Sequence::create(mark("x"), mark("y"), nullptr),
         FLT_EPSILON},
        {"spawn of instants too", Spawn::create(mark("x"), mark("y"), nullptr), FLT_EPSILON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.duration < 0) {
            EXPECT_EQ(c.made, nullptr);
        } else {
            ASSERT_NE(c.made, nullptr);
            // Exact equality holds because the expected values are small sums of whole numbers, or
            // FLT_EPSILON, which float represents exactly.
            EXPECT_EQ(c.made->getDuration(), c.duration);
        }
    }
}

TEST_F(ActionCompositionTest, SequenceOfOneRunsTheActionThenAFiller) {
    Sequence* sequence = Sequence::create(probe("a"), nullptr);
    play(sequence, node(), {0.0f, 0.5f, 0.5f});
    // Steps 0, 0.5 and 0.5 reach progress 1, and the filler adds no events of its own.
    EXPECT_EQ(take(), (Events{"a@0", "a@0.5", "a@1", "a stop"}));
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionCompositionTest, OneLongStepFinishesEveryPartInOrder) {
    Node* target = node();
    target->setPosition(10.0f, 0.0f);
    Sequence* sequence =
        Sequence::create(probe("a"), MoveBy::create(1.0f, Vec2(5, 7)), mark("called"), nullptr);

    play(sequence, target, {0.0f});
    EXPECT_EQ(take(), (Events{"a@0"}));
    // A single 5 s step overshoots the 3 s total. Every part still finishes in order, and the move
    // lands at (10+5, 0+7).
    sequence->step(5.0f);
    EXPECT_EQ(take(), (Events{"a@1", "a stop", "called"}));
    EXPECT_EQ(target->getPosition(), Vec2(15.0f, 7.0f));
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionCompositionTest, LeadingInstantRunsInTheFirstStepWithTheNextPart) {
    Node* target = node();
    target->setOpacity(255);
    Sequence* sequence = Sequence::create(mark("called"), FadeTo::create(1.0f, 0), nullptr);

    // The zero-length first step runs the callback and starts the fade at progress 0, which leaves
    // opacity at 255.
    play(sequence, target, {0.0f});
    EXPECT_EQ(take(), (Events{"called"}));
    EXPECT_EQ(target->getOpacity(), 255);
    sequence->step(0.5f);
    EXPECT_EQ(take(), Events{});
    // 255 × (1 − 0.5) = 127.5, which is stored as 127. The callback does not run again.
    EXPECT_EQ(target->getOpacity(), 127);
}

TEST_F(ActionCompositionTest, SequenceSplitsTimeByDuration) {
    Sequence* sequence = Sequence::create(probe("a", 1.0f), probe("b", 3.0f), nullptr);
    // The cumulative times are 0, 0.5, 1.5, 3 and 4 s. a covers 0–1 s and b covers 1–4 s, so at
    // 1.5 s b is at 0.5/3 ≈ 0.166667, and at 3 s it is at 2/3.
    play(sequence, node(), {0.0f, 0.5f, 1.0f, 1.5f, 1.0f});
    EXPECT_EQ(take(), (Events{"a@0", "a@0.5", "a@1", "a stop", "b@0.166667", "b@0.666667", "b@1"}));
    sequence->stop();
    EXPECT_EQ(take(), (Events{"b stop"}));
}

TEST_F(ActionCompositionTest, SequenceRunningBackwardsRestartsTheFirstPart) {
    Sequence* sequence = Sequence::create(probe("a"), probe("b"), nullptr);
    sequence->startWithTarget(node());
    sequence->update(0.75f);
    sequence->update(0.25f);
    sequence->stop();
    // With two equal parts the split is at 0.5. Going 0.75 → 0.25 crosses back into a, so b is set
    // to 0 and stopped before a runs again at 0.5.
    EXPECT_EQ(take(), (Events{"a@1", "a stop", "b@0.5", "b@0", "b stop", "a@0.5", "a stop"}));
}

TEST_F(ActionCompositionTest, RestartedSequenceRunsFromItsFirstPart) {
    Sequence* sequence = Sequence::create(probe("a"), probe("b"), nullptr);
    Node* target = node();
    // The 5 s step finishes the sequence, so the second play must start from a instead of resuming
    // in b.
    play(sequence, target, {0.0f, 5.0f});
    take();
    play(sequence, target, {0.0f});
    EXPECT_EQ(take(), (Events{"a@0"}));
}

// A sequence that its own last part starts again runs from its first part:
// the callback that restarted it is not called once more at the start of
// the new pass. A 0.5 s delay and a callback in 1/8 s frames: a pass is the
// first frame (0 s) and four more, so the callback runs every fifth frame.
TEST_F(ActionCompositionTest, SequenceRestartedByItsLastPartStartsAfresh) {
    struct Case {
        const char* name;
        std::function<void(ActionManager*, Sequence*, Node*)> restart;
    };
    const Case cases[] = {
        {"started again on its node",
         [](ActionManager*, Sequence* sequence, Node* target) { sequence->startWithTarget(target); }},
        {"removed and run again",
         [](ActionManager* manager, Sequence* sequence, Node* target) {
             manager->removeAllActionsFromTarget(target);
             manager->addAction(sequence, target, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        std::vector<int> calledIn;
        int frame = 0;
        // This is declared before the assignment because the callback captures it by reference and
        // needs the sequence that contains it.
        Sequence* sequence = nullptr;
        ActionManager* manager = manager_;
        sequence = Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
                                        calledIn.push_back(frame);
                                        c.restart(manager, sequence, target);
                                    }),
                                    nullptr);
        manager_->addAction(sequence, target, false);
        for (frame = 1; frame <= 17; ++frame)
            manager_->update(0.125f);
        EXPECT_EQ(calledIn, (std::vector<int>{5, 10, 15}));
        // Both ways of restarting leave exactly one running action on the node.
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
        // This is cleared before the next case, because the callback refers to locals of this
        // iteration.
        manager_->removeAllActionsFromTarget(target);
    }
}

TEST_F(ActionCompositionTest, SpawnPadsTheShorterPartSoBothEndTogether) {
    Spawn* spawn = Spawn::create(probe("short", 1.0f), probe("long", 3.0f), nullptr);
    ASSERT_EQ(spawn->getDuration(), 3.0f);

    // At 1.5 s the short part is clamped to 1 and stops itself. The long part is at 1.5/3 = 0.5.
    play(spawn, node(), {0.0f, 1.5f, 1.5f});
    EXPECT_EQ(take(), (Events{"short@0", "long@0", "short@1", "short stop", "long@0.5", "long@1"}));
    EXPECT_TRUE(spawn->isDone());
    spawn->stop();
    // Only the long part still has a stop to report. The short one already stopped when it
    // finished.
    EXPECT_EQ(take(), (Events{"long stop"}));
}

TEST_F(ActionCompositionTest, SpawnDrivesTwoPropertiesAtOnce) {
    Node* target = node();
    Spawn* spawn = Spawn::create(MoveBy::create(2.0f, Vec2(20, 0)), ScaleTo::create(1.0f, 3.0f), nullptr);
    play(spawn, target, {0.0f, 0.5f});
    // At 0.5 s the move is at 0.5/2 of 20 = 5, and the scale is at 1 + (3 − 1) × 0.5 = 2.
    EXPECT_FLOAT_EQ(target->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(target->getScaleX(), 2.0f);
    spawn->step(1.5f);
    EXPECT_FLOAT_EQ(target->getPositionX(), 20.0f);
    EXPECT_FLOAT_EQ(target->getScaleX(), 3.0f);
}

TEST_F(ActionCompositionTest, RepeatForeverCarriesTheOvershootIntoTheNextPass) {
    RepeatForever* repeat = RepeatForever::create(probe("a"));
    // A repeat forever reports a duration of 0.
    ASSERT_EQ(repeat->getDuration(), 0.0f);
    play(repeat, node(), {0.0f, 2.5f});
    // 2.5 s lands half way into a pass (2.5 mod 1 = 0.5). The journal shows one pass end, one
    // restart at 0, and then 0.5, with no stop of the inner probe.
    EXPECT_EQ(take(), (Events{"a@0", "a@1", "a@0", "a@0.5"}));
    repeat->step(0.25f);
    EXPECT_EQ(take(), (Events{"a@0.75"}));
    EXPECT_FALSE(repeat->isDone());

    // Stopping unbinds the repeat only.
    repeat->stop();
    EXPECT_EQ(take(), Events{});
    EXPECT_EQ(repeat->getTarget(), nullptr);
}

TEST_F(ActionCompositionTest, RepeatedMoveAndItsReverseReturnHome) {
    Node* target = node();
    target->setPosition(100.0f, 40.0f);
    MoveBy* drift = MoveBy::create(1.0f, Vec2(30, 0));
    RepeatForever* repeat = RepeatForever::create(Sequence::create(drift, drift->reverse(), nullptr));
    manager_->addAction(repeat, target, false);

    struct Frame {
        float dt;
        float x;
    };
    // One pass is 2 s: out to 130 and back to 100. The last frame adds a whole pass (2.25 → 4.25
    // s), so x returns to 107.5.
    const Frame frames[] = {{0.0f, 100.0f}, {0.5f, 115.0f},  {0.5f, 130.0f}, {0.5f, 115.0f},
                            {0.5f, 100.0f}, {0.25f, 107.5f}, {2.0f, 107.5f}};
    for (const Frame& frame : frames) {
        manager_->update(frame.dt);
        EXPECT_NEAR(target->getPositionX(), frame.x, 1e-4) << "after " << frame.dt;
    }
    EXPECT_FLOAT_EQ(target->getPositionY(), 40.0f);
    // The repeat never finishes, so it stays registered on the node.
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
}

TEST_F(ActionCompositionTest, ReversesPlayThePartsBackwards) {
    Node* target = node();
    target->setPosition(0.0f, 0.0f);
    target->setScale(2.0f);
    Sequence* there = Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)), ScaleBy::create(1.0f, 2.0f),
                                       MoveBy::create(1.0f, Vec2(0, 4)), nullptr);
    Sequence* back = there->reverse();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getDuration(), 3.0f);

    play(there, target, {0.0f, 1.5f});
    // At 1.5 s the move is done and the scale by 2 is half way from 2 to 4, which gives 3.
    EXPECT_FLOAT_EQ(target->getScaleX(), 3.0f); // halfway through the scale
    there->step(1.5f);
    EXPECT_EQ(target->getPosition(), Vec2(10.0f, 4.0f));

    // The reverse first undoes the last move.
    play(back, target, {0.0f, 1.0f});
    EXPECT_EQ(target->getPosition(), Vec2(10.0f, 0.0f));
    EXPECT_FLOAT_EQ(target->getScaleX(), 4.0f);
    back->step(2.0f);
    EXPECT_EQ(target->getPosition(), Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(target->getScaleX(), 2.0f);
}

TEST_F(ActionCompositionTest, ReverseOrCopyOfAPartWithoutOneIsNull) {
    FiniteTimeAction* move = MoveBy::create(1.0f, Vec2(1, 0));
    FiniteTimeAction* moveTo = MoveTo::create(1.0f, Vec2(1, 0));
    struct Case {
        const char* name;
        Action* made;
    };
    // MoveTo and ScaleTo have no reverse, and the probes have no copy, so each composite that
    // contains one gives null.
    const Case cases[] = {
        {"sequence reverse", Sequence::create(move, moveTo, nullptr)->reverse()},
        {"spawn reverse", Spawn::create(moveTo, move, nullptr)->reverse()},
        {"repeat reverse", RepeatForever::create(ScaleTo::create(1.0f, 2.0f))->reverse()},
        {"sequence copy", Sequence::create(move, probe("no copy"), nullptr)->clone()},
        {"spawn copy", Spawn::create(probe("no copy"), move, nullptr)->clone()},
        {"repeat copy", RepeatForever::create(probe("no copy"))->clone()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, nullptr) << c.name;
}

TEST_F(ActionCompositionTest, CopiesRunOnTheirOwnTargets) {
    Node* first = node();
    Node* second = node();
    Sequence* original = Sequence::create(MoveBy::create(1.0f, Vec2(8, 0)), FadeTo::create(1.0f, 0), nullptr);
    Spawn* together = Spawn::create(MoveBy::create(1.0f, Vec2(0, 6)), ScaleTo::create(2.0f, 5.0f), nullptr);
    RepeatForever* forever = RepeatForever::create(MoveBy::create(1.0f, Vec3(0, 0, 1)));
    Action* copies[] = {original->clone(), together->clone(), forever->clone()};
    Action* originals[] = {original, together, forever};

    first->setOpacity(255);
    second->setOpacity(255);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(copies[i], nullptr);
        EXPECT_NE(copies[i], originals[i]);
        // Interleaved: a copy sharing state with its original would show it.
        originals[i]->startWithTarget(first);
        copies[i]->startWithTarget(second);
        // Each pair runs 2.25 s, which finishes the sequence and the spawn (2 s each) and leaves
        // the repeat at 2.25 passes.
        for (float dt : {0.0f, 0.75f, 0.75f, 0.75f}) {
            originals[i]->step(dt);
            copies[i]->step(dt);
        }
        EXPECT_EQ(first->getPosition3D(), second->getPosition3D()) << i;
        EXPECT_EQ(first->getScaleX(), second->getScaleX()) << i;
        EXPECT_EQ(first->getOpacity(), second->getOpacity()) << i;
    }
    // Both nodes carry the effects of all three runs: x 8 from the sequence, y 6 from the spawn, z
    // 2.25 from the repeat, scale 5 and opacity 0.
    EXPECT_EQ(second->getPosition3D(), Vec3(8, 6, 2.25f));
    EXPECT_FLOAT_EQ(second->getScaleX(), 5.0f);
    EXPECT_EQ(second->getOpacity(), 0);
}

} // namespace
} // namespace ember
