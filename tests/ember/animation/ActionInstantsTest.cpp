/*
 * Checks the zero-length actions (a callback and an empty filler) and the delay, and that every
 * interval factory given 0 s stores FLT_EPSILON as its duration instead. Each test drives actions
 * through the fixture's manager_, through its play helper, or by calling step, update or execute
 * directly.
 */
#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/ExtraAction.h"
#include "ember/animation/Fades.h"
#include "ember/animation/MoveBy.h"
#include "ember/animation/ScaleTo.h"
#include "tests/support/ActionFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

namespace ember {
namespace {

class ActionInstantsTest : public test::ActionFixture {};

TEST_F(ActionInstantsTest, CallFuncCallsOncePerStepAndCopiesCarryTheCallback) {
    int calls = 0;
    // The lambda captures calls by reference, so each run of the callback on this action, its copy
    // or its reverse adds to the same counter.
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->getDuration(), 0.0f);

    Node* target = node();
    manager_->addAction(call, target, false);
    // The first update runs the callback and finishes the action. The second update finds it gone,
    // which is why calls stays at 1.
    manager_->update(0.0f);
    manager_->update(0.0f);
    EXPECT_EQ(calls, 1); // done in its first step, then removed

    CallFunc* copy = call->clone();
    CallFunc* back = call->reverse();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(copy, call);
    // The copy's step and the reverse's execute each run the same callback once more, taking calls
    // from 1 to 3. This shows that both the clone and the reverse carry the callback.
    copy->step(0.0f);
    back->execute();
    EXPECT_EQ(calls, 3);

    // An empty callback does nothing, copied or not.
    CallFunc* empty = CallFunc::create(std::function<void()>());
    // Nothing is asserted here. The test passes as long as neither the step on the empty action
    // nor the execute on its copy throws or crashes.
    empty->step(0.0f);
    empty->clone()->execute();
}

TEST_F(ActionInstantsTest, ExtraActionIsAnEmptyFiller) {
    Node* target = node();
    target->setPosition(3.0f, 4.0f);
    ExtraAction* extra = ExtraAction::create();
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());
    // Steps of 0 s and 1 s go past the end of a zero-length action. The node must still be at (3,
    // 4) afterwards.
    play(extra, target, {0.0f, 1.0f});
    EXPECT_EQ(target->getPosition(), Vec2(3, 4));
    EXPECT_NE(extra->clone(), nullptr);
    EXPECT_NE(extra->reverse(), nullptr);
}

TEST_F(ActionInstantsTest, DelayWaitsItsDurationAndChangesNothing) {
    Node* target = node();
    target->setOpacity(33);
    DelayTime* delay = DelayTime::create(0.5f);
    // The first step counts as 0 s, so after the steps of 0 s and 0.25 s only 0.25 of the 0.5 s
    // has passed.
    play(delay, target, {0.0f, 0.25f});
    EXPECT_FALSE(delay->isDone());
    // This second 0.25 s brings the elapsed time to exactly 0.5 s, which is enough to finish the
    // delay.
    delay->step(0.25f);
    EXPECT_TRUE(delay->isDone());
    EXPECT_EQ(target->getOpacity(), 33);
    // Both the reverse and the copy keep the 0.5 s duration.
    EXPECT_EQ(delay->reverse()->getDuration(), 0.5f);
    EXPECT_EQ(delay->clone()->getDuration(), 0.5f);
}

TEST_F(ActionInstantsTest, EveryIntervalFactoryTurnsZeroIntoEpsilon) {
    const ActionInterval* made[] = {
        DelayTime::create(0.0f),
        MoveBy::create(0.0f, Vec2(1, 1)),
        MoveTo::create(0.0f, Vec2(1, 1)),
        ScaleTo::create(0.0f, 2.0f),
        ScaleBy::create(0.0f, 2.0f),
        FadeTo::create(0.0f, 9),
        FadeIn::create(0.0f),
        FadeOut::create(0.0f),
    };
    // Exact equality holds because each factory stores FLT_EPSILON itself in place of the 0 it was
    // given.
    for (const ActionInterval* action : made)
        EXPECT_EQ(action->getDuration(), FLT_EPSILON);
}

} // namespace
} // namespace ember
