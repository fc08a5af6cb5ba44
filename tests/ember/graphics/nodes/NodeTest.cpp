/*
 * Drives the scene-graph Node through a gtest fixture whose RecordingNode objects write entries
 * such as "draw:p" or "enter:a" into one shared journal, so each test can compare the order of
 * calls against an expected list. Tests build small trees and drive them by hand. They call visit,
 * onEnter, onExit or cleanup, or tick the director's ActionManager and Scheduler, then check draw
 * order, reference counts, running state and derived placement, colour and opacity values. Objects
 * come from create functions that autorelease them. Draining the current pool with endFrame is how
 * a test destroys a node that nothing else retains.
 */
#include "ember/graphics/nodes/Node.h"

#include "ember/graphics/actions/ActionManager.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/graphics/nodes/Component.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "host/app/ProcessState.h"
#include "tests/support/ProbeAction.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ember {
namespace {

using test::ProbeAction;
using test::ProbeJournal;
using test::RecordingNode;
using Journal = std::vector<std::string>;

class NodeTest : public ::testing::Test {
protected:
    // Drains the pool on both sides of the process reset, so the pool is left empty whatever the
    // reset itself puts in it, and nothing autoreleased here reaches the next test.
    void TearDown() override {
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
    }

    // Clearing the current pool releases each autoreleased object once. A node that no parent or
    // test retain keeps alive is destroyed here, and several tests rely on that to check what
    // destruction undoes.
    void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The node comes back autoreleased. After a test retain and endFrame its count is exactly 1,
    // which the reference-count tests build on.
    RecordingNode* make(const char* name) { return RecordingNode::create(name, &journal_); }

    // The journal since the last call, keeping only entries of one call kind
    // ("draw", "enter", ...) when asked.
    Journal take(const std::string& call = "") {
        Journal kept;
        for (const std::string& entry : journal_) {
            // Compares the first call.size()+1 characters with the kind plus a colon. So "draw"
            // keeps "draw:p" but not "drawX:p", and an empty kind keeps every entry.
            if (call.empty() || entry.compare(0, call.size() + 1, call + ":") == 0) kept.push_back(entry);
        }
        // Clearing here means the next take or drawOrder sees only what happened after this call.
        journal_.clear();
        return kept;
    }

    // Visits the tree once with no renderer, an identity parent transform and no flags, then
    // returns only the draw entries, in the order they were written.
    Journal drawOrder(Node* root) {
        // Drops entries left over from building the tree, such as enter or cleanup calls, so only
        // this visit is returned.
        journal_.clear();
        root->visit(nullptr, Mat4::IDENTITY, 0);
        return take("draw");
    }

    Journal journal_;
    ProbeJournal probes_; // outlives the actions, which die at the last frame's end
};

// Child order

struct OrderCase {
    const char* name;
    std::vector<std::pair<const char*, int>> children; // name, local z, in arrival order
    // Expected draw entries for the whole visit, including the parent's own "draw:p".
    Journal drawn;
};

// Negative-z children draw before their parent and the rest after it, and equal z keeps arrival
// order. In the second case b and d (both -1) come first in arrival order, then p, then c (0),
// then a (1).
TEST_F(NodeTest, ChildrenDrawByLocalZThenArrivalAroundTheirParent) {
    const OrderCase cases[] = {
        {"equal z keeps arrival", {{"a", 0}, {"b", 0}, {"c", 0}}, {"draw:p", "draw:a", "draw:b", "draw:c"}},
        {"negative z before the parent",
         {{"a", 1}, {"b", -1}, {"c", 0}, {"d", -1}},
         {"draw:b", "draw:d", "draw:p", "draw:c", "draw:a"}},
        {"no children", {}, {"draw:p"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parent per case, so cases never share children. Each is left to the pool.
        RecordingNode* parent = make("p");
        for (const auto& [name, z] : c.children)
            parent->addChild(make(name), z);
        EXPECT_EQ(drawOrder(parent), c.drawn);
    }
}

TEST_F(NodeTest, ChangingLocalZGivesANewArrivalStamp) {
    RecordingNode* parent = make("p");
    RecordingNode* a = make("a");
    parent->addChild(a, 0);
    parent->addChild(make("b"), 0);

    // Setting the z the child already has must not restamp it, so a still draws before b.
    a->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(parent), (Journal{"draw:p", "draw:a", "draw:b"})) << "same value: nothing changes";

    // Going to 1 and back to 0 gives a a fresh arrival stamp. At equal z it now counts as later
    // than b and draws after it.
    a->setLocalZOrder(1);
    a->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(parent), (Journal{"draw:p", "draw:b", "draw:a"}));
}

TEST_F(NodeTest, ReorderTakesEffectOnlyAtTheNextSort) {
    RecordingNode* parent = make("p");
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    // reorderChild only records the new z and marks the order for sorting. getChildren keeps the
    // stored order until sortAllChildren runs, which then puts a (z 5) behind b (z 0).
    parent->reorderChild(a, 5);
    EXPECT_EQ(parent->getChildren().at(0), a) << "stored order until a visit sorts";

    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildren().at(0), b);
    EXPECT_EQ(a->getLocalZOrder(), 5);
}

TEST_F(NodeTest, SortKeepsTheOrderOfSiblingsWhoseStampsTie) {
    // A batch node resets arrival stamps to 0; the sort must not shuffle the
    // siblings then. Enough of them that an unstable sort would.
    RecordingNode* parent = make("p");
    std::vector<Node*> added;
    // Forty children at equal z, all added in sequence.
    for (int i = 0; i < 40; ++i) {
        RecordingNode* child = RecordingNode::create("c" + std::to_string(i));
        parent->addChild(child, 0);
        added.push_back(child);
    }
    parent->sortAllChildren();
    for (Node* child : added)
        child->setOrderOfArrival(0);
    // A new child marks the parent for sorting, so the second sortAllChildren really sorts the
    // tied siblings. "last" has a fresh stamp above 0, so it sorts after all forty.
    parent->addChild(make("last"), 0);
    parent->sortAllChildren();

    // The first forty positions must still hold the children in the order they were added.
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(parent->getChildren().at(i), added[i]) << i;
}

TEST_F(NodeTest, StampsPastThirtyTwoBitsStillSortAfterOlderSiblings) {
    // The process-wide counter passes 2^31 after that many additions and
    // reorders; the stamps beyond it must still count as later.
    RecordingNode* parent = make("p");
    RecordingNode* newer = RecordingNode::create("newer");
    RecordingNode* older = RecordingNode::create("older");
    parent->addChild(newer, 0);
    parent->addChild(older, 0);
    // older gets the largest 32-bit stamp (2147483647) and newer one past it (2147483648). Read as
    // 32 bits, 2147483648 wraps to -2147483648, so a truncated comparison would put newer first.
    older->setOrderOfArrival(INT32_MAX);
    newer->setOrderOfArrival(int64_t{INT32_MAX} + 1);
    parent->addChild(make("front"), 1); // marks the children for sorting
    parent->sortAllChildren();
    // front has z 1 and sorts last, leaving the two equal-z children in stamp order.
    EXPECT_EQ(parent->getChildren().at(0), older);
    EXPECT_EQ(parent->getChildren().at(1), newer);
}

// A parent that, like a batch, skips reordering a child already at the
// asked z.
class SkippingParent : public RecordingNode {
public:
    static SkippingParent* create() {
        auto* parent = new (std::nothrow) SkippingParent();
        parent->setName("p");
        parent->autorelease();
        return parent;
    }
    // Returns without calling the base when the child already has the requested z, so such a call
    // never marks the parent for sorting.
    void reorderChild(Node* child, int localZOrder) override {
        if (child->getLocalZOrder() == localZOrder) return;
        Node::reorderChild(child, localZOrder);
    }

private:
    SkippingParent() : RecordingNode(nullptr, nullptr) {}
};

// a's move to z 1 must survive a parent whose reorderChild returns early whenever the child's
// stored z already equals the requested one.
TEST_F(NodeTest, LocalZChangeReachesAParentThatSkipsUnchangedChildren) {
    SkippingParent* parent = SkippingParent::create();
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    // Sorting first clears the order marked dirty by the two additions, so the later sort can only
    // be caused by the z change.
    parent->sortAllChildren();

    a->setLocalZOrder(1);
    parent->sortAllChildren();
    EXPECT_EQ(a->getLocalZOrder(), 1);
    EXPECT_EQ(parent->getChildren().at(1), a) << "the change was lost";
}

// Adding and removing

TEST_F(NodeTest, ChildIsRetainedWhileInTheTree) {
    // Both nodes increment this counter when destroyed, so it shows how many of them are gone.
    int destroyed = 0;
    RecordingNode* parent = RecordingNode::create("p", nullptr, &destroyed);
    RecordingNode* child = RecordingNode::create("c", nullptr, &destroyed);
    // Retaining and then draining the pool leaves each node at count 1, held only by the test.
    parent->retain();
    child->retain();
    endFrame();

    // addChild retains the child (1 to 2) and sets its parent. removeChild releases it (2 to 1)
    // and clears the parent.
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(child->getParent(), parent);
    parent->removeChild(child);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);

    parent->addChild(child);
    // After this release only the parent holds the child, so the child lives until the parent is
    // destroyed.
    child->release();
    EXPECT_EQ(destroyed, 0);
    parent->release();
    EXPECT_EQ(destroyed, 2) << "the parent's release frees its children";
}

TEST_F(NodeTest, ChildOutlivingItsParentForgetsIt) {
    RecordingNode* parent = make("p");
    RecordingNode* child = make("c");
    // Both retained before the drain, so after it the parent holds the child and the test holds
    // one reference to each.
    parent->retain();
    child->retain();
    parent->addChild(child);
    endFrame();

    // Destroying the parent releases the child and clears its parent pointer, leaving the child
    // with just the test's reference.
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->release();
}

TEST_F(NodeTest, RefusesChildrenThatWouldCorruptTheTree) {
    RecordingNode* root = make("root");
    RecordingNode* child = make("child");
    RecordingNode* grandchild = make("grandchild");
    RecordingNode* elsewhere = make("elsewhere");
    root->addChild(child);
    child->addChild(grandchild);
    RecordingNode* adopted = make("adopted");
    elsewhere->addChild(adopted);
    // Recorded so the refusals below can be shown neither to retain nor to release adopted.
    const uint32_t adoptedCount = adopted->getReferenceCount();

    struct Refusal {
        const char* name;
        Node* parent;
        Node* child;
    };
    // The cases would add a null, give a node two parents, duplicate an entry, make a node its own
    // child, or close a cycle.
    const Refusal refusals[] = {
        {"null", child, nullptr},
        {"already a child elsewhere", child, adopted},
        {"already a child here", root, child},
        {"itself", child, child},
        {"its own ancestor", grandchild, root},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const ssize_t before = r.parent->getChildrenCount();
        // All three addChild overloads are tried. The tag and name forms must refuse before
        // touching the child, which the unchanged name of child confirms below.
        r.parent->addChild(r.child);
        r.parent->addChild(r.child, 3, 9);
        r.parent->addChild(r.child, 3, "renamed");
        EXPECT_EQ(r.parent->getChildrenCount(), before);
    }
    EXPECT_EQ(adopted->getParent(), elsewhere);
    EXPECT_EQ(adopted->getReferenceCount(), adoptedCount);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(child->getName(), "child");

    // Detached first, it is welcome.
    adopted->removeFromParentAndCleanup(false);
    child->addChild(adopted);
    EXPECT_EQ(adopted->getParent(), child);
}

TEST_F(NodeTest, AddFormsSetTagAndNameAndLookupsFindThem) {
    RecordingNode* parent = make("p");
    RecordingNode* tagged = make("t");
    RecordingNode* named = make("old");
    RecordingNode* plain = make("plain");
    // Presets z without a parent, so the plain addChild can be seen to keep 4 rather than reset
    // it.
    plain->setLocalZOrderRaw(4);
    parent->addChild(tagged, 1, 17);
    parent->addChild(named, 2, std::string("new"));
    parent->addChild(plain);

    EXPECT_EQ(tagged->getTag(), 17);
    EXPECT_EQ(named->getName(), "new");
    EXPECT_EQ(plain->getLocalZOrder(), 4);
    EXPECT_EQ(parent->getChildByTag(17), tagged);
    EXPECT_EQ(parent->getChildByName("new"), named);
    EXPECT_EQ(parent->getChildByName("plain"), plain);
    // Name lookup matches whole names, so "ne" does not find "new".
    EXPECT_EQ(parent->getChildByName("ne"), nullptr);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);

    // Removal by tag 17 and by name "new" leaves plain. The missing tag 99 and the already removed
    // tagged are ignored, so one child remains.
    parent->removeChildByTag(17);
    parent->removeChildByName("new");
    parent->removeChildByTag(99);
    parent->removeChild(tagged);
    EXPECT_EQ(parent->getChildrenCount(), 1);
}

// Life cycle

TEST_F(NodeTest, EnterRunsChildrenFirstAndExitRunsParentFirst) {
    RecordingNode* s = make("s");
    RecordingNode* a = make("a");
    a->addChild(make("a1"));
    s->addChild(a);
    s->addChild(make("b"));

    // Each node writes its enter entry, enters its children in order, and only then becomes
    // running. So every "running:" entry follows the node's whole subtree.
    s->onEnter();
    EXPECT_EQ(take(), (Journal{"enter:s", "enter:a", "enter:a1", "running:a1", "running:a", "enter:b",
                               "running:b", "running:s"}));
    EXPECT_TRUE(a->isRunning());

    // The transition hooks and onExit run parent first, then each child in order, and write no
    // running entries.
    s->onEnterTransitionDidFinish();
    EXPECT_EQ(take(), (Journal{"didFinish:s", "didFinish:a", "didFinish:a1", "didFinish:b"}));
    s->onExitTransitionDidStart();
    EXPECT_EQ(take(), (Journal{"didStart:s", "didStart:a", "didStart:a1", "didStart:b"}));
    s->onExit();
    EXPECT_EQ(take(), (Journal{"exit:s", "exit:a", "exit:a1", "exit:b"}));
    EXPECT_FALSE(s->isRunning());
    EXPECT_FALSE(a->isRunning());
}

TEST_F(NodeTest, ParentIsNotYetRunningWhileItsChildrenEnter) {
    RecordingNode* parent = make("p");
    RecordingNode* child = make("c");
    parent->addChild(child);
    // Starts true so the check also fails if the callback never ran.
    bool parentRunning = true;
    // The child's enter callback reads the parent's state mid-onEnter. It must still be false,
    // because the running flag is set only after the children enter.
    child->setOnEnterCallback([&] { parentRunning = parent->isRunning(); });
    parent->onEnter();
    EXPECT_FALSE(parentRunning);
    EXPECT_TRUE(parent->isRunning());
    parent->onExit();
}

TEST_F(NodeTest, ChildJoiningOrLeavingARunningNodeEntersOrExitsAtOnce) {
    RecordingNode* parent = make("p");
    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    take();

    RecordingNode* child = make("c");
    // Joining a parent that is running and past its enter transition replays onEnter and
    // onEnterTransitionDidFinish on the child at once.
    parent->addChild(child);
    EXPECT_EQ(take(), (Journal{"enter:c", "running:c", "didFinish:c"}));

    // Passing false skips cleanup, so the child exits without a "cleanup:c" entry.
    parent->removeChild(child, false);
    EXPECT_EQ(take(), (Journal{"didStart:c", "exit:c"}));

    parent->addChild(child);
    take();
    // removeFromParent cleans up, adding "cleanup:c" after exit.
    child->removeFromParent();
    EXPECT_EQ(take(), (Journal{"didStart:c", "exit:c", "cleanup:c"}));
    parent->onExit();
}

TEST_F(NodeTest, RemoveAllChildrenSurvivesACallbackThatRemovesASibling) {
    RecordingNode* parent = make("p");
    RecordingNode* first = make("first");
    RecordingNode* second = make("second");
    parent->addChild(first);
    parent->addChild(second);
    parent->onEnter();
    parent->retain();
    endFrame(); // only the parent holds the children now
    take();

    RecordingNode* latecomer = make("late");
    // While first exits, the callback removes second, which exits and is cleaned up right then. It
    // also adds latecomer, which enters at once because parent is running.
    first->setOnExitCallback([parent, second, latecomer] {
        parent->removeChild(second);
        parent->addChild(latecomer);
    });
    // removeAllChildren must cope with the children changing under it while it runs each child's
    // exit hooks.
    parent->removeAllChildren();

    // first's exit hooks, then the callback's nested remove and add, then first's cleanup. second
    // is not handled twice and latecomer is not removed.
    EXPECT_EQ(take(), (Journal{"didStart:first", "exit:first", "didStart:second", "exit:second",
                               "cleanup:second", "enter:late", "running:late", "cleanup:first"}));
    ASSERT_EQ(parent->getChildrenCount(), 1) << "a child added by the callback stays";
    EXPECT_EQ(parent->getChildren().at(0), latecomer);
    EXPECT_EQ(latecomer->getParent(), parent);
    parent->onExit();
    parent->release();
}

TEST_F(NodeTest, RemoveAllChildrenWithoutCleanupKeepsTheirActions) {
    RecordingNode* parent = make("p");
    RecordingNode* child = make("c");
    parent->addChild(child);
    child->runAction(ProbeAction::create("a", 1.0f, &probes_));

    // With cleanup false the child is detached, but its action stays registered, so the count
    // stays 1.
    parent->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    // Stopped so that no action remains registered against the child after the test.
    child->stopAllActions();
}

// Actions and timers

TEST_F(NodeTest, ActionsWaitForTheNodeToRunAndStopAtCleanup) {
    // The manager is ticked by hand. An action whose target is not running stays paused and
    // records nothing.
    ActionManager* manager = Director::getInstance()->getActionManager();
    RecordingNode* parent = make("p");
    RecordingNode* child = make("c");
    parent->addChild(child);
    child->runAction(ProbeAction::create("a", 1.0f, &probes_));

    manager->update(0.1f);
    EXPECT_TRUE(probes_.events.empty()) << "paused while the node is not running";

    // Once the node is running, the first tick records progress 0 and the next 0.25 s of a 1 s
    // action records 0.25, so the first tick's 0.1 s does not count toward the duration.
    parent->onEnter();
    manager->update(0.1f);
    manager->update(0.25f);
    EXPECT_EQ(probes_.progress, (std::vector<float>{0.0f, 0.25f}));

    parent->onExit();
    manager->update(0.25f);
    EXPECT_EQ(probes_.progress.size(), 2u) << "exit pauses";

    // cleanup on the parent reaches the child and removes its action.
    parent->cleanup();
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
}

// runAction returns the action it was given. An action can be stopped by the tag set on it or by
// pointer, and a stopped action is no longer found by tag.
TEST_F(NodeTest, StopByTagAndByAction) {
    RecordingNode* node = make("n");
    ProbeAction* kept = ProbeAction::create("kept", 1.0f, &probes_);
    Action* tagged = ProbeAction::create("tagged", 1.0f, &probes_);
    tagged->setTag(3);
    EXPECT_EQ(node->runAction(kept), kept);
    node->runAction(tagged);
    EXPECT_EQ(node->getActionByTag(3), tagged);

    node->stopActionByTag(3);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    node->stopAction(kept);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(NodeTest, UpdateAndTimersFollowTheRunningState) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    RecordingNode* node = make("n");
    // Scheduled before the node runs, the update stays paused until onEnter. It pauses again on
    // onExit and is removed by cleanup.
    node->scheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_TRUE(take("update").empty()) << "paused while the node is not running";

    node->onEnter();
    scheduler->update(0.1f);
    EXPECT_EQ(take("update"), (Journal{"update:n"}));

    node->onExit();
    scheduler->update(0.1f);
    EXPECT_TRUE(take("update").empty());

    // Entered again, so a missing update after cleanup can only come from unscheduling, not from
    // pausing.
    node->onEnter();
    node->cleanup();
    scheduler->update(0.1f);
    EXPECT_TRUE(take("update").empty()) << "cleanup unschedules";
    node->onExit();
}

// A node with a member timer that counts its firings.
class Ticker : public RecordingNode {
public:
    static Ticker* create() {
        auto* ticker = new (std::nothrow) Ticker();
        ticker->autorelease();
        return ticker;
    }
    void tick(float) { ++ticks; }
    int ticks = 0;

private:
    Ticker() : RecordingNode(nullptr, nullptr) {}
};

TEST_F(NodeTest, ScheduleOnceFiresOnceAfterItsDelay) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Ticker* ticker = Ticker::create();
    ticker->onEnter();
    // A single firing after a 0.25 s delay, checked over ten 0.1 s frames.
    ticker->scheduleOnce(schedule_selector(Ticker::tick), 0.25f);
    for (int frame = 0; frame < 10; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(ticker->ticks, 1);

    // The same selector is then scheduled to repeat with no interval.
    ticker->schedule(schedule_selector(Ticker::tick));
    for (int frame = 0; frame < 4; ++frame)
        scheduler->update(0.1f);
    // At least three of the four frames must fire, which leaves room for the first frame after
    // arming.
    EXPECT_GE(ticker->ticks, 1 + 3) << "every frame once armed";
    ticker->unschedule(schedule_selector(Ticker::tick));
    // An unschedule of nullptr is also accepted.
    ticker->unschedule(nullptr);
    const int stopped = ticker->ticks;
    // One more frame checks that the timer no longer fires.
    scheduler->update(0.1f);
    EXPECT_EQ(ticker->ticks, stopped);
    ticker->onExit();
}

TEST_F(NodeTest, NodeHoldsTheDirectorsServices) {
    Director* director = Director::getInstance();
    // A node takes its action manager, scheduler and event dispatcher from the director and
    // retains the first two by one each. The counts are read first to measure that step.
    const uint32_t managerCount = director->getActionManager()->getReferenceCount();
    const uint32_t schedulerCount = director->getScheduler()->getReferenceCount();
    RecordingNode* node = make("n");
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    EXPECT_EQ(node->getEventDispatcher(), director->getEventDispatcher());
    EXPECT_EQ(director->getActionManager()->getReferenceCount(), managerCount + 1);
    EXPECT_EQ(director->getScheduler()->getReferenceCount(), schedulerCount + 1);
    // Draining the pool destroys the node, which gives both counts back.
    endFrame();
    EXPECT_EQ(director->getActionManager()->getReferenceCount(), managerCount);
    EXPECT_EQ(director->getScheduler()->getReferenceCount(), schedulerCount);
}

TEST_F(NodeTest, ListenersFollowTheNodeAndLeaveWithIt) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    RecordingNode* node = make("n");
    EventListenerCustom* listener = EventListenerCustom::create("ping", [](EventCustom*) {});
    // Retained so the listener can still be inspected after the node is destroyed.
    listener->retain();
    // A listener bound to the node with scene-graph priority is paused whenever the node is not
    // running. It survives cleanup and is unregistered only when the node is destroyed.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    node->onEnter();
    EXPECT_FALSE(listener->isPaused());
    node->onExit();
    EXPECT_TRUE(listener->isPaused());
    node->cleanup();
    EXPECT_TRUE(listener->isRegistered()) << "cleanup keeps listeners";

    endFrame(); // the node goes
    EXPECT_FALSE(listener->isRegistered());
    listener->release();
}

TEST_F(NodeTest, MovingToAnotherActionManagerDropsTheOldActions) {
    RecordingNode* node = make("n");
    ActionManager* old = node->getActionManager();
    node->runAction(ProbeAction::create("a", 1.0f, &probes_));
    // own starts at count 1 from new. setActionManager retains it (to 2) and takes the node's
    // actions off the old manager.
    auto* own = new (std::nothrow) ActionManager();
    node->setActionManager(own);
    EXPECT_EQ(old->getNumberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(own->getReferenceCount(), 2u);
    // Releases the test's reference. The node keeps own alive until the pool destroys the node.
    own->release();
}

// Visit

TEST_F(NodeTest, InvisibleNodeDrawsNothingBelowIt) {
    // An invisible node skips its own draw and its whole subtree, even a child with negative z
    // that would draw before it.
    RecordingNode* parent = make("p");
    RecordingNode* hidden = make("hidden");
    parent->addChild(hidden);
    hidden->addChild(make("inside"), -1);
    hidden->setVisible(false);
    EXPECT_EQ(drawOrder(parent), (Journal{"draw:p"}));
    hidden->setVisible(true);
    EXPECT_EQ(drawOrder(parent), (Journal{"draw:p", "draw:inside", "draw:hidden"}));
}

// A node whose visit steps are its own: it records them, and what the
// director's model-view stack holds inside its contents.
class SteppingNode : public RecordingNode {
public:
    // goesOn decides whether prepareVisit lets the visit go on. usesStack is what
    // usesModelViewStack answers.
    static SteppingNode* create(const std::string& name, Journal* journal, bool goesOn, bool usesStack) {
        auto* node = new SteppingNode(journal, goesOn, usesStack);
        node->setName(name);
        node->autorelease();
        return node;
    }

    // A copy of the director's model-view top taken as visitContents begins.
    Mat4 stackTopInside;

protected:
    // The base runs first, so its transform work happens either way. A false goesOn_ then refuses
    // the visit even when the base would go on.
    bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) override {
        record("prepare");
        return Node::prepareVisit(parentTransform, parentFlags, flags) && goesOn_;
    }
    bool usesModelViewStack() const override { return usesStack_; }
    // Records around the base contents step, so the children's and the node's own draw entries
    // fall between "contents" and "contentsEnd".
    void visitContents(Renderer* renderer, uint32_t flags) override {
        record("contents");
        stackTopInside = Director::getInstance()->getMatrix(MatrixStackKind::MODELVIEW);
        Node::visitContents(renderer, flags);
        record("contentsEnd");
    }

private:
    SteppingNode(Journal* journal, bool goesOn, bool usesStack)
        : RecordingNode(journal, nullptr), goesOn_(goesOn), usesStack_(usesStack) {}
    bool goesOn_;
    bool usesStack_;
};

TEST_F(NodeTest, ASubclassesVisitStepsRunInOrderAroundItsChildren) {
    struct StepCase {
        const char* name;
        bool goesOn;
        bool usesStack;
        Journal journal;
    };
    // Both stack modes give the same walk: prepare, contents start, a (z -1), s, b (z 1), contents
    // end. A refused visit stops after prepare.
    const Journal walked{"prepare:s", "contents:s", "draw:a", "draw:s", "draw:b", "contentsEnd:s"};
    const StepCase cases[] = {
        {"on the stack", true, true, walked},
        {"off the stack", true, false, walked},
        {"refused", false, true, {"prepare:s"}},
    };
    Director* director = Director::getInstance();
    Mat4 outside;
    Mat4::createTranslation(7.0f, 9.0f, 0.0f, &outside);
    // A known translation of (7, 9) on the stack, so the check can tell whether the node's own
    // matrix replaced it.
    director->loadMatrix(MatrixStackKind::MODELVIEW, outside);
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        SteppingNode* node = SteppingNode::create("s", &journal_, c.goesOn, c.usesStack);
        node->setPosition(10.0f, 20.0f);
        node->addChild(make("b"), 1);
        node->addChild(make("a"), -1);
        journal_.clear();
        // The no-argument visit starts from the director's current model-view top.
        node->visit();
        EXPECT_EQ(journal_, c.journal);
        if (c.goesOn) {
            // 7 from the stack top plus 10 from the position gives an x translation of 17 in
            // element 12 of the matrix.
            EXPECT_EQ(node->getModelViewTransform().m[12], 17.0f);
            EXPECT_EQ(node->stackTopInside, c.usesStack ? node->getModelViewTransform() : outside)
                << "the node's matrix is loaded for its contents only when they read it";
        }
        EXPECT_EQ(director->getMatrix(MatrixStackKind::MODELVIEW), outside) << "the stack is as it was";
    }
}

// After a first visit computes everything, a second visit's flags show only what the change marked
// dirty. Setters given the value a node already has mark nothing.
TEST_F(NodeTest, VisitPassesWhatChangedSinceTheLastVisit) {
    struct FlagCase {
        const char* name;
        void (*change)(Node*);
        uint32_t flags;
    };
    const FlagCase cases[] = {
        {"nothing", [](Node*) {}, 0},
        {"position", [](Node* n) { n->setPosition(3.0f, 4.0f); }, Node::FLAGS_TRANSFORM_DIRTY},
        {"same position", [](Node* n) { n->setPosition(0.0f, 0.0f); }, 0},
        {"same scale", [](Node* n) { n->setScale(1.0f); }, 0},
        {"rotation", [](Node* n) { n->setRotation(30.0f); }, Node::FLAGS_TRANSFORM_DIRTY},
        {"content size", [](Node* n) { n->setContentSize(Size(5.0f, 5.0f)); },
         Node::FLAGS_TRANSFORM_DIRTY | Node::FLAGS_CONTENT_SIZE_DIRTY},
        {"anchor", [](Node* n) { n->setAnchorPoint(Vec2(0.5f, 0.5f)); }, Node::FLAGS_TRANSFORM_DIRTY},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNode* node = make("n");
        // The first visit of every new node passes both transform and content-size flags.
        node->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(node->lastFlags, Node::FLAGS_TRANSFORM_DIRTY | Node::FLAGS_CONTENT_SIZE_DIRTY)
            << "a new node has everything to compute";
        c.change(node);
        node->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(node->lastFlags, c.flags);
    }
}

// Visit turns a normalized position into points using the parent's content size. With no parent,
// the position is left as it was.
TEST_F(NodeTest, NormalizedPositionFollowsTheParentsSize) {
    RecordingNode* parent = make("p");
    RecordingNode* child = make("c");
    parent->setContentSize(Size(200.0f, 100.0f));
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));

    child->visit(nullptr, Mat4::IDENTITY, 0); // no parent yet: waits
    EXPECT_EQ(child->getPosition(), Vec2::ZERO);

    parent->addChild(child);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // Half of 200 by 100 gives (100, 50). After a resize to 40 by 20, the next visit gives (20,
    // 10).
    EXPECT_EQ(child->getPosition(), Vec2(100.0f, 50.0f));
    parent->setContentSize(Size(40.0f, 20.0f));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(20.0f, 10.0f));
}

// getScene answers the scene at the root of the node's tree. The scene itself gets null, and so
// does every node in a tree whose root is not a scene.
TEST_F(NodeTest, GetSceneAnswersTheRootScene) {
    Scene* scene = Scene::create();
    RecordingNode* child = make("c");
    RecordingNode* grandchild = make("g");
    scene->addChild(child);
    child->addChild(grandchild);
    RecordingNode* loose = make("loose");
    loose->addChild(make("under"));

    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), scene);
    EXPECT_EQ(grandchild->getScene(), scene);
    EXPECT_EQ(loose->getScene(), nullptr);
    EXPECT_EQ(static_cast<Node*>(loose->getChildren().at(0))->getScene(), nullptr);
}

// Placement

TEST_F(NodeTest, PlacementSettersKeepDerivedValues) {
    RecordingNode* node = make("n");
    node->setContentSize(Size(100.0f, 50.0f));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The anchor in points is the anchor times the content size: 0.5 of (100, 50) is (50, 25). It
    // follows a later resize to (5, 10).
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(50.0f, 25.0f));
    node->setContentSize(Size(10.0f, 20.0f));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(5.0f, 10.0f));

    node->setPosition3D(Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->getPosition3D(), Vec3(1.0f, 2.0f, 3.0f));
    // setPositionX keeps y at 2 from the earlier 3D position.
    node->setPositionX(7.0f);
    float x = 0.0f, y = 0.0f;
    node->getPosition(&x, &y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 2.0f);

    // With unequal x and y scales, getScale answers the x scale. z stays 1 when only x and y are
    // set.
    node->setScale(2.0f, 3.0f);
    EXPECT_EQ(node->getScale(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 3.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);
}

TEST_F(NodeTest, RotationKeepsTheQuaternionInStep) {
    RecordingNode* node = make("n");
    node->setRotation(30.0f);
    EXPECT_EQ(node->getRotation3D(), Vec3(0.0f, 0.0f, 30.0f));
    // setRotation writes the z angle and a matching quaternion, so its z part is nonzero.
    EXPECT_NE(node->getRotationQuat().z, 0.0f);

    node->setRotationSkewX(10.0f);
    EXPECT_EQ(node->getRotationQuat().z, 0.0f) << "unequal skews leave z to the matrix";

    // setRotation then sets both skews to the same angle, and the quaternion gets a z rotation
    // again.
    node->setRotationSkewY(40.0f);
    node->setRotation(10.0f);
    EXPECT_EQ(node->getRotationSkewY(), 10.0f) << "both skews follow setRotation";
    EXPECT_NE(node->getRotationQuat().z, 0.0f);
}

// A quaternion copied from another node's rotation must give back the same angle and y skew within
// 0.001 degrees, including angles past 90 and near 180.
TEST_F(NodeTest, QuaternionGivesBackTheAnglesItWasMadeFrom) {
    const float angles[] = {30.0f, -75.0f, 120.0f, -150.0f, 179.0f};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        RecordingNode* source = make("source");
        source->setRotation(angle);
        RecordingNode* copy = make("copy");
        copy->setRotationQuat(source->getRotationQuat());
        EXPECT_NEAR(copy->getRotation(), angle, 1e-3f);
        EXPECT_NEAR(copy->getRotationSkewY(), angle, 1e-3f);
    }
    // A 90-degree turn about y puts the sine at the edge of asin's domain.
    RecordingNode* node = make("n");
    // Components x, y, z, w. y and w are both sin 45 degrees, the half-angle of a 90-degree turn
    // about y.
    node->setRotationQuat(Quaternion(0.0f, 0.70710683f, 0.0f, 0.70710683f));
    EXPECT_NEAR(node->getRotation3D().y, 90.0f, 1e-3f);
}

TEST_F(NodeTest, ProgramStateIsHeldUntilReplacedOrTheNodeGoes) {
    auto* first = new (std::nothrow) GLProgramState();
    auto* second = new (std::nothrow) GLProgramState();
    RecordingNode* node = make("n");
    // Setting the same state twice retains it only once. Replacing it releases the old state and
    // retains the new one, so first goes 1 to 2 and back to 1.
    node->setGLProgramState(first);
    node->setGLProgramState(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(node->getGLProgram(), nullptr) << "a state without a program";

    node->setGLProgramState(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(node->getGLProgramState(), second);
    // Draining destroys the node, which drops its hold on second, leaving the test's reference
    // only.
    endFrame();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(NodeTest, DescriptionAndUserObject) {
    RecordingNode* node = make("n");
    node->setTag(5);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");

    RecordingNode* object = make("object");
    const uint32_t count = object->getReferenceCount();
    // Setting the same user object again does not retain it a second time. Setting null releases
    // it.
    node->setUserObject(object);
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), count + 1);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), count);
}

// Name search

class NameSearchTest : public NodeTest {
protected:
    // root { a1 { c }, b { x { c } }, a2 }
    void SetUp() override {
        // Two nodes are named c, one under a1 and one under x, so a search can find duplicates at
        // different depths.
        root_ = make("root");
        RecordingNode* a1 = make("a1");
        RecordingNode* b = make("b");
        RecordingNode* x = make("x");
        root_->addChild(a1);
        root_->addChild(b);
        root_->addChild(make("a2"));
        a1->addChild(make("c"));
        b->addChild(x);
        x->addChild(make("c"));
    }

    // Each match as "parent/name", in the order found.
    Journal search(const std::string& pattern, size_t stopAfter = 0) {
        Journal found;
        root_->enumerateChildren(pattern, [&](Node* node) {
            // Recording the parent's name tells the two c nodes apart.
            found.push_back(node->getParent()->getName() + "/" + node->getName());
            // Returning true ends the search. With stopAfter 0 it never ends early.
            return stopAfter != 0 && found.size() == stopAfter;
        });
        return found;
    }

    RecordingNode* root_ = nullptr;
};

// Each segment is a regular expression that must match a whole name at one level. So "a" finds
// nothing, "b/c" misses the c two levels under b, and malformed expressions find nothing. With
// "//" first, every depth is searched, root's children before the grandchildren.
TEST_F(NameSearchTest, PatternsMatchWholeNamesLevelByLevel) {
    struct SearchCase {
        const char* pattern;
        Journal found;
    };
    const SearchCase cases[] = {
        {"a[0-9]", {"root/a1", "root/a2"}},
        {"a", {}},
        {"a1/c", {"a1/c"}},
        {"b/x/c", {"x/c"}},
        {"b/c", {}},
        {"//c", {"a1/c", "x/c"}},
        {"//.*", {"root/a1", "root/b", "root/a2", "a1/c", "b/x", "x/c"}},
        {"c/..", {"a1/c"}},
        {"//c/..", {"a1/c", "x/c"}},
        {"//..", {"root/a1", "root/a2"}},
        {"", {}},
        {"/..", {}},
        {"[", {}},
        {"//(", {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(search(c.pattern), c.found);
    }
}

// The first true from the callback ends the search, for a search at every depth, at one level and
// along a path alike.
TEST_F(NameSearchTest, CallbackAnsweringTrueStopsTheSearch) {
    EXPECT_EQ(search("//c", 1), (Journal{"a1/c"}));
    EXPECT_EQ(search("a[0-9]", 1), (Journal{"root/a1"}));
    EXPECT_EQ(search("b/x/c", 1), (Journal{"x/c"}));
}

TEST_F(NameSearchTest, CallbackMayRemoveWhatItFinds) {
    // Retained so root outlives the drain and the removals can be checked.
    root_->retain();
    endFrame(); // only the tree holds the children now
    int calls = 0;
    // Removing each match inside the callback must not skip or revisit a sibling. a1 and a2 are
    // both found and removed, leaving b.
    root_->enumerateChildren("a[0-9]", [&](Node* node) {
        ++calls;
        node->removeFromParent();
        return false;
    });
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(root_->getChildrenCount(), 1);
    EXPECT_EQ(root_->getChildren().at(0)->getName(), "b");
    root_->release();
}

// Colour and opacity

TEST_F(NodeTest, OpacityCascadesOnlyThroughNodesThatAskForIt) {
    // With cascading on, a child's displayed opacity is its own times the parent's 128 over 255,
    // truncated. 255 gives 128, 3 gives 1, 128 gives 64, and 0 gives 0.
    struct OpacityCase {
        uint8_t real;
        uint8_t displayed;
    };
    const OpacityCase cases[] = {{255, 128}, {3, 1}, {128, 64}, {0, 0}};
    for (const OpacityCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.real));
        RecordingNode* parent = make("p");
        RecordingNode* child = make("c");
        RecordingNode* grandchild = make("g");
        parent->addChild(child);
        child->addChild(grandchild);
        child->setOpacity(c.real);
        parent->setCascadeOpacityEnabled(true);
        parent->setOpacity(128);
        EXPECT_EQ(child->getDisplayedOpacity(), c.displayed);
        EXPECT_EQ(child->getOpacity(), c.real);
        // The child never enabled cascading, so its own child keeps full opacity.
        EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child does not cascade";

        // Turning cascading off gives the child back its own opacity. The parent's displayed value
        // stays its own 128.
        parent->setCascadeOpacityEnabled(false);
        EXPECT_EQ(child->getDisplayedOpacity(), c.real);
        EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    }
}

TEST_F(NodeTest, ColourCascadesPerChannelAndANewChildTakesIt) {
    RecordingNode* parent = make("p");
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(255, 128, 0));
    parent->setOpacity(51);

    RecordingNode* child = make("c");
    child->setColor(Color3B(200, 200, 200));
    parent->addChild(child);
    // A child added under a cascading parent takes its tint at once, channel by channel:
    // 200*255/255, 200*128/255 and 200*0/255 give (200, 100, 0). Its own colour stays unchanged.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(200, 100, 0));
    EXPECT_EQ(child->getColor(), Color3B(200, 200, 200));
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
}

TEST_F(NodeTest, DisablingColourCascadeFreesTheChildrenButKeepsTheOwnTint) {
    RecordingNode* top = make("top");
    RecordingNode* middle = make("middle");
    RecordingNode* bottom = make("bottom");
    top->addChild(middle);
    middle->addChild(bottom);
    top->setCascadeColorEnabled(true);
    middle->setCascadeColorEnabled(true);
    top->setColor(Color3B(128, 128, 128));
    EXPECT_EQ(bottom->getDisplayedColor(), Color3B(128, 128, 128));

    // middle keeps the tint top gave it, but its children go back to their own colour, white.
    middle->setCascadeColorEnabled(false);
    EXPECT_EQ(middle->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(bottom->getDisplayedColor(), Color3B::WHITE);
}

// Components

// Journals its life as "component-call:name".
class RecordingComponent : public Component {
public:
    static RecordingComponent* create(const std::string& name, Journal* journal) {
        auto* component = new (std::nothrow) RecordingComponent(journal);
        component->setName(name);
        component->autorelease();
        return component;
    }
    void onEnter() override { journal_->push_back("component-enter:" + getName()); }
    void onExit() override { journal_->push_back("component-exit:" + getName()); }
    void update(float) override { journal_->push_back("component-update:" + getName()); }

private:
    explicit RecordingComponent(Journal* journal) : journal_(journal) {}
    Journal* journal_;
};

// A node that keeps the base per-frame update.
class PlainNode : public Node {
public:
    static PlainNode* create() {
        auto* node = new (std::nothrow) PlainNode();
        node->autorelease();
        return node;
    }
};

TEST_F(NodeTest, ComponentsJoinLeaveAndFollowTheNodesUpdate) {
    PlainNode* node = PlainNode::create();
    // With no component added, removal answers false, lookup answers null, and update still runs.
    EXPECT_FALSE(node->removeComponent("none")) << "no container yet";
    EXPECT_EQ(node->getComponent("none"), nullptr);
    node->update(0.1f);

    RecordingComponent* first = RecordingComponent::create("first", &journal_);
    RecordingComponent* second = RecordingComponent::create("second", &journal_);
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_TRUE(node->addComponent(second));
    EXPECT_FALSE(node->addComponent(RecordingComponent::create("first", &journal_))) << "name taken";
    EXPECT_EQ(node->getComponent("first"), first);
    EXPECT_EQ(first->getOwner(), node);
    // Each component enters as it is added, though the node itself never ran onEnter.
    EXPECT_EQ(take(), (Journal{"component-enter:first", "component-enter:second"}));

    node->update(0.1f);
    // Sorted because the order of component updates is not part of what is checked.
    Journal updated = take();
    std::sort(updated.begin(), updated.end());
    EXPECT_EQ(updated, (Journal{"component-update:first", "component-update:second"}));

    // Removal by name exits the component and clears its owner. A second removal of the same name
    // answers false.
    EXPECT_TRUE(node->removeComponent("first"));
    EXPECT_FALSE(node->removeComponent("first"));
    EXPECT_EQ(take(), (Journal{"component-exit:first"}));
    EXPECT_EQ(first->getOwner(), nullptr);

    // Retained so the component can be checked after the node is destroyed. Its count back at 1
    // shows the node released its hold.
    second->retain();
    endFrame(); // the node goes, and its components leave with it
    EXPECT_EQ(take(), (Journal{"component-exit:second"}));
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    second->release();
}

} // namespace
} // namespace ember
