/*
 * Tests for the action base classes, driven through ProbeAction, whose progress values land in a
 * shared ProbeJournal, and a local instant action. Each test creates actions, calls
 * startWithTarget, then step or stop, and checks the journal or the action's state. Actions made
 * by create() are autoreleased and go when TearDown clears the current pool. The table test pins
 * how elapsed time becomes progress: the first step after a start counts as no time, later deltas
 * add up, and the ratio is clamped to the range 0 to 1.
 */
#include "ember/graphics/actions/Action.h"
#include "ember/graphics/actions/ActionInstant.h"
#include "ember/graphics/actions/ActionInterval.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/support/ProbeAction.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <new>
#include <vector>

namespace ember {
namespace {

using test::ProbeAction;
using test::ProbeJournal;

class ActionTest : public ::testing::Test {
protected:
    // Empties the current autorelease pool, which releases every action that create() autoreleased
    // during the test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    ProbeJournal journal_; // outlives the actions, which die in TearDown
};

// One row of the progress table: the duration given to create(), the deltas passed to step() in
// order, the progress values the journal must hold afterwards, and whether isDone() is expected
// after the last step.
struct StepCase {
    const char* name;
    float duration;
    std::vector<float> deltas;
    std::vector<float> progress;
    bool doneAtEnd;
};

TEST_F(ActionTest, IntervalTurnsElapsedTimeIntoProgress) {
    // Worked row 'progress is clamped at 1': the 0.1 step is the uncounted first one and logs 0,
    // 0.5 brings elapsed to 0.5 and logs 0.5, 0.75 brings it to 1.25, which is logged as 1 and
    // leaves the action done.
    const StepCase cases[] = {
        {"zero duration takes two steps", 0.0f, {0.5f, 0.5f}, {0.0f, 1.0f}, true},
        {"zero duration is not done after one step", 0.0f, {0.5f}, {0.0f}, false},
        {"first delta is not counted", 1.0f, {0.3f, 0.25f, 0.5f}, {0.0f, 0.25f, 0.75f}, false},
        {"progress is clamped at 1", 1.0f, {0.1f, 0.5f, 0.75f}, {0.0f, 0.5f, 1.0f}, true},
        {"a huge first delta still shows 0", 2.0f, {10.0f}, {0.0f}, false},
        {"a negative delta gives 0", 1.0f, {0.1f, -0.5f}, {0.0f, 0.0f}, false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one journal, so it is emptied before each new action writes to it.
        journal_.progress.clear();
        ProbeAction* action = ProbeAction::create("a", c.duration, &journal_);
        action->startWithTarget(nullptr);
        for (float dt : c.deltas)
            action->step(dt);
        // ASSERT ends the row before the loop below could index past the shorter vector.
        ASSERT_EQ(journal_.progress.size(), c.progress.size());
        for (size_t i = 0; i < c.progress.size(); ++i)
            EXPECT_FLOAT_EQ(journal_.progress[i], c.progress[i]);
        EXPECT_EQ(action->isDone(), c.doneAtEnd);
    }
}

TEST_F(ActionTest, ZeroDurationBecomesEpsilon) {
    // A zero duration is stored as FLT_EPSILON, which gives the progress ratio a nonzero divisor;
    // this is why the zero-duration rows reach 1 on their second step.
    EXPECT_EQ(ProbeAction::create("a", 0.0f, &journal_)->getDuration(), FLT_EPSILON);
    EXPECT_EQ(ProbeAction::create("b", 0.25f, &journal_)->getDuration(), 0.25f);
}

// After a finish, a second startWithTarget clears done and elapsed, and the next step is again the
// uncounted first step, so a 1.0 delta logs 0 rather than 1.
TEST_F(ActionTest, RestartingAFinishedIntervalStartsOver) {
    ProbeAction* action = ProbeAction::create("a", 0.5f, &journal_);
    action->startWithTarget(nullptr);
    action->step(0.0f);
    action->step(1.0f);
    ASSERT_TRUE(action->isDone());

    action->startWithTarget(nullptr);
    EXPECT_FALSE(action->isDone());
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(1.0f);
    EXPECT_FLOAT_EQ(journal_.progress.back(), 0.0f);
}

TEST_F(ActionTest, DescriptionCarriesTheTagWithoutClosingBracket) {
    ProbeAction* action = ProbeAction::create("a", 1.0f, &journal_);
    EXPECT_EQ(action->getTag(), Action::INVALID_TAG);
    // A new action has INVALID_TAG, shown as -1; the expected text is pinned exactly as
    // description() builds it.
    EXPECT_EQ(action->description(), "<Action | Tag = -1");
    action->setTag(42);
    EXPECT_EQ(action->description(), "<Action | Tag = 42");
}

TEST_F(ActionTest, StopClearsTheTargetButKeepsTheStartTarget) {
    ProbeAction* action = ProbeAction::create("a", 1.0f, &journal_);
    auto* fakeNode = reinterpret_cast<Node*>(0x1000); // only compared, never used
    action->startWithTarget(fakeNode);
    EXPECT_EQ(action->getTarget(), fakeNode);
    // stop() drops the current target, while getOriginalTarget still answers the node given to
    // startWithTarget.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), fakeNode);
}

// An instant action that counts its updates.
class Flash : public ActionInstant {
public:
    // Keeps every progress value, so the test sees both how many updates came and what they
    // carried.
    void update(float progress) override { updates.push_back(progress); }
    std::vector<float> updates;
};

TEST_F(ActionTest, InstantAppliesProgressOneAndIsAlwaysDone) {
    // Made with plain new rather than autoreleased, so the test balances it with its own release
    // at the end.
    auto* flash = new (std::nothrow) Flash();
    EXPECT_TRUE(flash->isDone());
    flash->startWithTarget(nullptr);
    // A single step of zero time applies progress 1 exactly once, and isDone was already true
    // before the start.
    flash->step(0.0f);
    EXPECT_EQ(flash->updates, std::vector<float>{1.0f});
    // Flash overrides neither clone nor reverse, and the inherited versions answer null.
    EXPECT_EQ(flash->clone(), nullptr);
    EXPECT_EQ(flash->reverse(), nullptr);
    flash->release();
}

} // namespace
} // namespace ember
