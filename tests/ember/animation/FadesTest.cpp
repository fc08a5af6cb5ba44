/*
 * Checks the opacity that FadeTo, FadeIn and FadeOut set at fixed progress. It then checks that a
 * reverse fades back to the opacity its origin started from, even once the manager and the pool
 * have let the origin go. It also checks that a copy of a reverse loses that link, and what
 * reverse and clone return for a plain FadeTo.
 */
#include "ember/animation/Fades.h"

#include "ember/animation/ActionComposition.h"
#include "tests/support/ActionFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ember {
namespace {

class FadesTest : public test::ActionFixture {
protected:
    // Runs the action to its end through the manager, as a node runs it.
    void runToEnd(Action* action, Node* target) {
        manager_->addAction(action, target, false);
        for (int frame = 0; frame < 100 && manager_->getNumberOfRunningActionsInTarget(target) > 0; ++frame)
            manager_->update(0.25f);
    }
};

TEST_F(FadesTest, OpacityAtPinnedProgress) {
    struct Case {
        const char* name;
        FadeTo* action;
        uint8_t start;
        std::vector<float> deltas;
        uint8_t expected;
    };
    // Values are truncated. Fading up from 0 to 255 is at 127.5 halfway, which gives 127. Fading
    // down from 200 to 100 over 2 s is a quarter done after 0.5 s: 200 − 25 = 175. FadeIn from 64
    // at half gives 64 + 95.5 = 159.5, which becomes 159.
    const Case cases[] = {
        {"first step counts as 0 s", FadeTo::create(1.0f, 255), 0, {0.9f}, 0},
        {"halfway truncates 127.5", FadeTo::create(1.0f, 255), 0, {0.0f, 0.5f}, 127},
        {"down halfway", FadeTo::create(1.0f, 0), 255, {0.0f, 0.5f}, 127},
        {"a quarter", FadeTo::create(2.0f, 100), 200, {0.0f, 0.5f}, 175},
        {"the end", FadeTo::create(1.0f, 255), 0, {0.0f, 1.5f}, 255},
        {"fade in from where it is", FadeIn::create(1.0f), 64, {0.0f, 0.5f}, 159},
        {"fade out", FadeOut::create(1.0f), 200, {0.0f, 1.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        target->setOpacity(c.start);
        // play runs no steps here. The case's own deltas are applied next through step.
        play(c.action, target, {});
        for (float dt : c.deltas)
            c.action->step(dt);
        EXPECT_EQ(target->getOpacity(), c.expected);
    }
}

TEST_F(FadesTest, ReverseFadesBackToWhereTheOriginStarted) {
    struct Case {
        const char* name;
        bool fadeIn;
        uint8_t start;
        uint8_t afterOrigin;
    };
    const Case cases[] = {
        {"fade in from 64", true, 64, 255},
        {"fade out from 200", false, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        target->setOpacity(c.start);
        FadeTo* origin = c.fadeIn ? static_cast<FadeTo*>(FadeIn::create(1.0f)) : FadeOut::create(1.0f);
        FadeTo* back = origin->reverse();
        ASSERT_NE(back, nullptr);
        // The reverse is retained so it outlives the manager and the pool. The test then checks
        // that it still fades back correctly.
        back->retain();

        // The manager lets the origin go when it finishes and the pool drops
        // the factory's reference: only the reverse holds it now.
        runToEnd(origin, target);
        endFrame();
        EXPECT_EQ(target->getOpacity(), c.afterOrigin);

        runToEnd(back, target);
        // The reverse ends at the opacity the origin started from: 64 or 200, not a full 0 or 255.
        EXPECT_EQ(target->getOpacity(), c.start);
        back->release();
    }
}

TEST_F(FadesTest, ReverseOfAReverseAndCopiesWithoutTheLink) {
    Node* target = node();
    target->setOpacity(90);
    FadeOut* out = FadeOut::create(1.0f);
    FadeTo* in = out->reverse();
    FadeTo* outAgain = in->reverse();
    ASSERT_NE(outAgain, nullptr);

    // out takes 90 to 0, in takes it back to 90, and outAgain takes it to 0, each over 1 s. After
    // 1.5 s in is halfway: 90 × 0.5 = 45. It then reaches 90 at 2 s and 0 at 3 s.
    Sequence* chain = Sequence::create(out, in, outAgain, nullptr);
    play(chain, target, {0.0f, 1.5f});
    EXPECT_EQ(target->getOpacity(), 45); // halfway back up to 90, not to 255
    chain->step(0.5f);
    EXPECT_EQ(target->getOpacity(), 90);
    chain->step(1.0f);
    EXPECT_EQ(target->getOpacity(), 0);

    // A copy forgets the fade it reverses and goes all the way.
    runToEnd(in->clone(), target);
    EXPECT_EQ(target->getOpacity(), 255);

    // A plain FadeTo has no reverse. Only its clone is expected to keep the duration and the
    // target opacity.
    EXPECT_EQ(FadeTo::create(1.0f, 9)->reverse(), nullptr);
    FadeTo* copy = FadeTo::create(0.5f, 9)->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 0.5f);
    EXPECT_EQ(copy->getToOpacity(), 9);
}

} // namespace
} // namespace ember
