/*
 * Drives an ActionManager owned by the fixture, stepping it by hand with update(dt) and checking
 * the order, retention and removal of actions on RecordingNode targets. ProbeAction writes to a
 * shared journal, "name@value" for a step, "name stop" when stopped and "name gone" when
 * destroyed, and may call its hook during a step or its stopHook during its stop, which lets a
 * test reach back into the manager mid-pass. Tests call endFrame() after adding so the pool drops
 * its references and a removal really releases the action. Reference counts read before and after
 * show whether the manager keeps each target and lets it go.
 */
#include "ember/graphics/actions/ActionManager.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "host/app/ProcessState.h"
#include "tests/support/ProbeAction.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::ProbeAction;
using test::ProbeJournal;
using test::RecordingNode;
using Events = std::vector<std::string>;

// A manager of the test's own, stepped by hand. Objects made with create()
// are autoreleased: endFrame() drops those references, so afterwards only
// the manager and the test's own retains keep them alive.
class ActionManagerTest : public ::testing::Test {
protected:
    // nothrow new leaves manager_ null on allocation failure instead of throwing.
    void SetUp() override { manager_ = new (std::nothrow) ActionManager(); }

    // The manager goes first so the actions and targets it holds are released; the pool is
    // drained, process-wide state reset, and the pool drained again so nothing autoreleased during
    // the reset outlives the test.
    void TearDown() override {
        safeRelease(manager_);
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
    }

    // Drops the references create() left in the current pool.
    void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    RecordingNode* node(const char* name) {
        RecordingNode* made = RecordingNode::create(name);
        // The extra retain keeps the node alive across endFrame(); nodes_ remembers it for the
        // destructor.
        made->retain();
        nodes_.push_back(made);
        return made;
    }

    ProbeAction* probe(const char* name, float duration = 1.0f) {
        // Probes are left to the pool, so after endFrame() only the manager holds an added probe.
        return ProbeAction::create(name, duration, &journal_);
    }

    // Steps seen since the last call, without stops and destructions.
    Events steps() {
        Events seen;
        for (const std::string& event : journal_.events) {
            // Only step events contain '@'; clearing the journal means the next call sees only
            // newer events.
            if (event.find('@') != std::string::npos) seen.push_back(event);
        }
        journal_.events.clear();
        return seen;
    }

    // gtest runs the destructor after TearDown, so the nodes are released only once the manager is
    // gone.
    ~ActionManagerTest() override {
        for (RecordingNode* made : nodes_)
            made->release();
    }

    ActionManager* manager_ = nullptr;
    ProbeJournal journal_;
    std::vector<RecordingNode*> nodes_;
};

TEST_F(ActionManagerTest, FinishedActionIsStoppedAndReleasedInTheStepItFinishes) {
    RecordingNode* target = node("n");
    manager_->addAction(probe("a", 0.5f), target, false);
    endFrame();

    // With duration 0.5, updates of 0.1, 0.25 and 0.25 give steps at 0, 0.5 and 1; the step that
    // reaches 1 is followed in that same update by the stop and the release.
    manager_->update(0.1f);
    manager_->update(0.25f);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
    manager_->update(0.25f);

    EXPECT_EQ(journal_.events, (Events{"a@0", "a@0.5", "a@1", "a stop", "a gone"}));
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
}

TEST_F(ActionManagerTest, TargetIsRetainedOnlyWhileItHasActions) {
    RecordingNode* target = node("n");
    const uint32_t alone = target->getReferenceCount();
    manager_->addAction(probe("a"), target, false);
    manager_->addAction(probe("b"), target, false);
    // Two actions add a single reference: the target is retained once, not once per action.
    EXPECT_EQ(target->getReferenceCount(), alone + 1);

    manager_->removeAllActionsFromTarget(target);
    EXPECT_EQ(target->getReferenceCount(), alone);
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesActionsAndTargets) {
    RecordingNode* target = node("n");
    manager_->addAction(probe("a"), target, false);
    endFrame();
    // alone is the count the target should return to once the manager lets go of it.
    const uint32_t alone = target->getReferenceCount() - 1;

    safeRelease(manager_);
    EXPECT_EQ(journal_.events, (Events{"a gone"})) << "released without being stopped";
    EXPECT_EQ(target->getReferenceCount(), alone);
}

TEST_F(ActionManagerTest, EntriesStepInTheOrderTheirTargetsArrived) {
    RecordingNode* first = node("first");
    RecordingNode* second = node("second");
    manager_->addAction(probe("a1"), first, false);
    manager_->addAction(probe("b1"), second, false);
    // a2 is added after b1 yet steps right after a1, since actions are grouped under their target
    // and targets step in arrival order.
    manager_->addAction(probe("a2"), first, false);

    manager_->update(0.1f);
    EXPECT_EQ(steps(), (Events{"a1@0", "a2@0", "b1@0"}));
}

TEST_F(ActionManagerTest, PausedTargetKeepsItsFlagUntilResumed) {
    RecordingNode* target = node("n");
    // Added paused, the target's actions are skipped by update.
    manager_->addAction(probe("a"), target, true);
    manager_->update(0.1f);
    EXPECT_TRUE(steps().empty());

    // A known target keeps its flag whatever a later add asks.
    manager_->addAction(probe("b"), target, false);
    EXPECT_TRUE(manager_->isTargetPaused(target));
    manager_->update(0.1f);
    EXPECT_TRUE(steps().empty());

    manager_->resumeTarget(target);
    manager_->update(0.1f);
    EXPECT_EQ(steps(), (Events{"a@0", "b@0"}));

    // Pausing after a resume stops both actions stepping again.
    manager_->pauseTarget(target);
    manager_->update(0.1f);
    EXPECT_TRUE(steps().empty());
}

// Three actions on one node; during its step, one of them removes another.
struct RemovalCase {
    // remover and removed index the probes a0, a1 and a2; remover's hook removes removed during
    // its step, and stepped lists the steps expected in that pass.
    const char* name;
    int remover;
    int removed;
    Events stepped;
};

TEST_F(ActionManagerTest, RemovingDuringAStepSkipsNoOtherAction) {
    // Removing an action already stepped, or the stepping one itself, leaves the rest to run;
    // removing a later one means it is not stepped; two actions remain in every case.
    const RemovalCase cases[] = {
        {"the one before", 1, 0, {"a0@0", "a1@0", "a2@0"}},
        {"itself", 1, 1, {"a0@0", "a1@0", "a2@0"}},
        {"the one after", 1, 2, {"a0@0", "a1@0"}},
        {"the last, from the first", 0, 2, {"a0@0", "a1@0"}},
        {"the first, from the last", 2, 0, {"a0@0", "a1@0", "a2@0"}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNode* target = node("n");
        ProbeAction* actions[3] = {probe("a0"), probe("a1"), probe("a2")};
        for (ProbeAction* action : actions)
            manager_->addAction(action, target, false);
        ProbeAction* removed = actions[c.removed];
        ActionManager* manager = manager_;
        // The lambda captures the manager and the action by value, so it does not reach into the
        // fixture or the loop's array.
        actions[c.remover]->hook = [manager, removed](ProbeAction*) { manager->removeAction(removed); };
        // Dropping the pool's references leaves the manager's as the one that a removal takes
        // away.
        endFrame();

        manager_->update(0.1f);
        EXPECT_EQ(steps(), c.stepped);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 2u);
        // Each case uses a fresh node and empties it afterwards, so no case sees another's
        // entries.
        manager_->removeAllActionsFromTarget(target);
    }
}

TEST_F(ActionManagerTest, StepThatRemovesEveryActionOfItsNodeFinishesSafely) {
    RecordingNode* target = node("n");
    ProbeAction* first = probe("a0");
    ProbeAction* middle = probe("a1");
    manager_->addAction(first, target, false);
    manager_->addAction(middle, target, false);
    manager_->addAction(probe("a2"), target, false);
    ActionManager* manager = manager_;
    // The middle action empties its own node during its step.
    middle->hook = [manager, target](ProbeAction* self) {
        manager->removeAllActionsFromTarget(target);
        // Still alive until its step returns.
        EXPECT_EQ(self->getReferenceCount(), 1u);
    };
    endFrame();
    const uint32_t alone = target->getReferenceCount() - 1;

    manager_->update(0.1f);
    // No stop events appear, as removal releases without stopping; a2 and a0 are destroyed during
    // a1's step, and a1 only after its own step has returned.
    EXPECT_EQ(journal_.events, (Events{"a0@0", "a1@0", "a2 gone", "a0 gone", "a1 gone"}));
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
    EXPECT_EQ(target->getReferenceCount(), alone) << "the emptied entry is deleted after its loop";
}

// A finished action's stop may call back into the manager as a step may:
// whatever it removes or runs again is settled, and nothing is kept alive.
TEST_F(ActionManagerTest, StopOfAFinishedActionMayRemoveOrRunActions) {
    // onStop runs from the finishing action's stop; running is how many actions the node still has
    // after two updates.
    struct Case {
        const char* name;
        std::function<void(ActionManager*, ProbeAction*, Node*)> onStop;
        size_t running; // the node's actions afterwards
    };
    const Case cases[] = {
        {"removes every action of its node",
         [](ActionManager* manager, ProbeAction*, Node* target) {
             manager->removeAllActionsFromTarget(target);
         },
         0},
        {"removes itself",
         [](ActionManager* manager, ProbeAction* self, Node*) { manager->removeAction(self); }, 1},
        {"removes every action and runs itself again",
         [](ActionManager* manager, ProbeAction* self, Node* target) {
             manager->removeAllActionsFromTarget(target);
             manager->addAction(self, target, false);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNode* target = node("n");
        const uint32_t alone = target->getReferenceCount();
        // Duration 0 makes the action finish, and so be stopped, during the first update.
        ProbeAction* finishing = probe("a", 0.0f);
        manager_->addAction(finishing, target, false);
        manager_->addAction(probe("b"), target, false);
        ActionManager* manager = manager_;
        finishing->stopHook = [manager, target, &c](ProbeAction* self) {
            // Clearing the hook before calling onStop makes it run once, even if the action is
            // stopped again after being re-added.
            self->stopHook = nullptr;
            c.onStop(manager, self, target);
        };
        endFrame();
        // The journal still holds earlier cases' events, so it is cleared for the gone count
        // below.
        journal_.events.clear();

        manager_->update(0.1f);
        manager_->update(0.1f);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), c.running);
        manager_->removeAllActionsFromTarget(target);
        EXPECT_EQ(target->getReferenceCount(), alone - 1) << "the pool's reference is gone too";
        int gone = 0;
        for (const std::string& event : journal_.events)
            gone += event.find(" gone") != std::string::npos;
        EXPECT_EQ(gone, 2) << "both actions are destroyed";
    }
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepRunInTheSamePass) {
    RecordingNode* first = node("first");
    RecordingNode* second = node("second");
    RecordingNode* late = node("late");
    ProbeAction* spawner = probe("spawner");
    manager_->addAction(spawner, first, false);
    manager_->addAction(probe("b"), second, false);
    ActionManager* manager = manager_;
    ProbeJournal* journal = &journal_;
    // The hook clears itself so the two actions are added only once.
    spawner->hook = [manager, journal, first, late](ProbeAction* self) {
        self->hook = nullptr;
        manager->addAction(ProbeAction::create("sibling", 1.0f, journal), first, false);
        manager->addAction(ProbeAction::create("newcomer", 1.0f, journal), late, false);
    };

    manager_->update(0.1f);
    // sibling, added to the node being stepped, runs right after spawner; newcomer's node arrived
    // during the pass and steps after every earlier node, still in the same update.
    EXPECT_EQ(steps(), (Events{"spawner@0", "sibling@0", "b@0", "newcomer@0"}));
    manager_->update(0.25f);
    EXPECT_EQ(steps(), (Events{"spawner@0.25", "sibling@0.25", "b@0.25", "newcomer@0.25"}));
}

TEST_F(ActionManagerTest, TargetEmptiedByAnotherEntrysStepIsNotStepped) {
    RecordingNode* first = node("first");
    RecordingNode* second = node("second");
    RecordingNode* third = node("third");
    // Read before adding, so equality after the update shows the manager released second within
    // it.
    const uint32_t alone = second->getReferenceCount();
    ProbeAction* killer = probe("killer");
    manager_->addAction(killer, first, false);
    manager_->addAction(probe("victim"), second, false);
    manager_->addAction(probe("bystander"), third, false);
    ActionManager* manager = manager_;
    killer->hook = [manager, second](ProbeAction*) { manager->removeAllActionsFromTarget(second); };

    manager_->update(0.1f);
    // victim is removed before its node's turn, so the pass skips that node and goes on to third.
    EXPECT_EQ(steps(), (Events{"killer@0", "bystander@0"}));
    EXPECT_EQ(second->getReferenceCount(), alone);
}

TEST_F(ActionManagerTest, RefusesNullsAndActionsAlreadyRunning) {
    RecordingNode* target = node("n");
    RecordingNode* other = node("other");
    ProbeAction* action = probe("a");

    // A null action or a null target is ignored.
    manager_->addAction(nullptr, target, false);
    manager_->addAction(action, nullptr, false);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
    EXPECT_EQ(action->getOriginalTarget(), nullptr) << "a refused action is not started";

    manager_->addAction(action, target, false);
    // Adding an action that is already running, to the same target or another, is ignored, and the
    // action keeps its first target.
    manager_->addAction(action, target, false);
    manager_->addAction(action, other, false);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(other), 0u);
    EXPECT_EQ(action->getTarget(), target);

    manager_->update(0.1f);
    EXPECT_EQ(steps(), (Events{"a@0"})) << "stepped once per frame";
}

TEST_F(ActionManagerTest, FinishedActionMayRunAgain) {
    RecordingNode* target = node("n");
    ProbeAction* action = probe("a", 0.0f);
    manager_->addAction(action, target, false);
    manager_->update(0.1f);
    manager_->update(0.1f);
    ASSERT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);

    // After two updates the zero-length action has finished and been removed, so it can be added
    // again.
    manager_->addAction(action, target, false);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
}

TEST_F(ActionManagerTest, RemovesAndFindsByTagAndByAction) {
    RecordingNode* target = node("n");
    ProbeAction* plain = probe("plain");
    ProbeAction* tagged = probe("tagged");
    ProbeAction* twin = probe("twin");
    tagged->setTag(7);
    twin->setTag(7);
    manager_->addAction(plain, target, false);
    manager_->addAction(tagged, target, false);
    manager_->addAction(twin, target, false);

    // Lookup by tag returns the first match in adding order, and INVALID_TAG finds nothing.
    EXPECT_EQ(manager_->getActionByTag(7, target), tagged);
    EXPECT_EQ(manager_->getActionByTag(8, target), nullptr);
    EXPECT_EQ(manager_->getActionByTag(Action::INVALID_TAG, target), nullptr);

    manager_->removeActionByTag(7, target);
    EXPECT_EQ(manager_->getActionByTag(7, target), twin) << "only the first with the tag goes";
    // Removing by INVALID_TAG, or on a target with no entry, changes nothing.
    manager_->removeActionByTag(Action::INVALID_TAG, target);
    manager_->removeActionByTag(7, node("stranger"));
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 2u);

    manager_->removeAction(plain);
    // Removing an action twice, or a null one, is harmless; only the first removal of plain
    // counts.
    manager_->removeAction(plain);
    manager_->removeAction(nullptr);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
}

TEST_F(ActionManagerTest, UnknownTargetsAreIgnored) {
    RecordingNode* stranger = node("stranger");
    manager_->removeAllActionsFromTarget(stranger);
    manager_->removeAllActionsFromTarget(nullptr);
    manager_->pauseTarget(stranger);
    manager_->resumeTarget(nullptr);
    EXPECT_FALSE(manager_->isTargetPaused(stranger));
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(stranger), 0u);
    // Stepping with nothing scheduled must simply return.
    manager_->update(0.1f);
}

TEST_F(ActionManagerTest, ManyTargetsComingAndGoingKeepTheirOrder) {
    // Enough removals to close the table's gaps between passes.
    std::vector<RecordingNode*> targets;
    for (int i = 0; i < 12; ++i) {
        targets.push_back(node(("n" + std::to_string(i)).c_str()));
        manager_->addAction(probe(("a" + std::to_string(i)).c_str()), targets.back(), false);
    }
    // Six of the twelve targets are emptied, leaving gaps between the remaining entries.
    for (int i = 0; i < 12; i += 2)
        manager_->removeAllActionsFromTarget(targets[i]);
    // A target that returns after being emptied counts as newly arrived, so its action steps last.
    manager_->addAction(probe("again0"), targets[0], false);

    manager_->update(0.1f);
    EXPECT_EQ(steps(), (Events{"a1@0", "a3@0", "a5@0", "a7@0", "a9@0", "a11@0", "again0@0"}));
}

} // namespace
} // namespace ember
