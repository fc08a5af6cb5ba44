/*
 * Tests scene-graph-priority dispatch of a custom "probe" event, where listeners tied to nodes are
 * heard in reverse draw order, so the node drawn last hears first. The fixture builds trees of
 * RecordingNode objects and attaches listeners that log a label into heard_. probe() clears
 * heard_, dispatches once and returns what was heard. Other tests cover reordering after z-order
 * changes, pausing and removing by target, listeners added or nodes destroyed during a dispatch,
 * and touch claims dropped when a listener's node goes away.
 */
#include "ember/graphics/events/EventDispatcher.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/nodes/Scene.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/FreshDirectorTest.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using Heard = std::vector<std::string>;

// The one custom event name every listener in this file registers for.
constexpr const char* kProbe = "probe";

// Scene-graph listeners of a custom "probe" event under the director's
// running scene; each logs its label when it hears the probe.
class SceneGraphDispatchTest : public test::FreshDirectorTest {
protected:
    void SetUp() override {
        FreshDirectorTest::SetUp();
        // A fresh director starts with its dispatcher disabled, so it is switched on before any
        // test dispatches.
        dispatcher()->setEnabled(true);
    }

    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // The frame makes the scene the running one.
    Scene* runScene(Scene* scene = nullptr) {
        if (!scene) scene = Scene::create();
        director()->runWithScene(scene);
        director()->mainLoop();
        return scene;
    }

    // Entered at once when the parent is running; detached without a parent.
    Node* node(Node* parent, const std::string& name, int localZ = 0, float globalZ = 0.0f) {
        Node* made = test::RecordingNode::create(name);
        // Global Z is set before attaching; localZ is used only when there is a parent.
        made->setGlobalZOrder(globalZ);
        if (parent) parent->addChild(made, localZ);
        return made;
    }

    // `onHear` runs after the label is logged.
    EventListenerCustom* listen(Node* target, std::string label = "",
                                std::function<void()> onHear = nullptr) {
        // An empty label falls back to the node's name.
        if (label.empty()) label = target->getName();
        // label and onHear are captured by value, so the callback keeps its own copies after this
        // call returns.
        auto* listener = EventListenerCustom::create(kProbe, [this, label, onHear](EventCustom*) {
            heard_.push_back(label);
            if (onHear) onHear();
        });
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
        return listener;
    }

    Heard probe() {
        heard_.clear();
        // Listeners run inside dispatchCustomEvent, so heard_ is complete when it returns.
        dispatcher()->dispatchCustomEvent(kProbe);
        return heard_;
    }

    void sendTouch(EventTouch::EventCode code, Touch* touch) {
        // A stack event carrying the single given touch.
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(touch);
        dispatcher()->dispatchEvent(&event);
    }

    Heard heard_;
};

TEST_F(SceneGraphDispatchTest, TheNodeDrawnLastHearsFirst) {
    Scene* scene = runScene();
    Node* a = node(scene, "a");
    Node* aBack = node(a, "a-back", -1);
    Node* aFront = node(a, "a-front");
    Node* deep = node(aFront, "deep", 0, 1.0f); // above every node of global Z 0
    Node* b = node(scene, "b");
    // Running, but under no running scene: it has no place in the draw order.
    Node* stray = node(nullptr, "stray");
    stray->onEnter();

    // Registered in scrambled order so the result can't come from registration order. At global Z
    // 0 the draw order is a-back, a, a-front, b, so hearing runs b, a-front, a, a-back. deep's
    // higher global Z puts it first, and stray, outside the tree, comes last.
    for (Node* target : {stray, aBack, deep, b, a, aFront})
        listen(target);
    EXPECT_EQ(probe(), (Heard{"deep", "b", "a-front", "a", "a-back", "stray"}));
    stray->onExit();
}

TEST_F(SceneGraphDispatchTest, ListenersOfOneNodeKeepRegistrationOrderInLongLists) {
    Scene* scene = runScene();
    Node* shared = node(scene, "shared");
    Node* front = node(scene, "front");
    Heard expected{"front"};
    // Forty listeners on one node must keep their registration order, while front, added after
    // shared, is heard before all of them.
    for (int i = 0; i < 40; ++i) {
        expected.push_back("shared-" + std::to_string(i));
        listen(shared, expected.back());
    }
    listen(front);
    EXPECT_EQ(probe(), expected);
}

TEST_F(SceneGraphDispatchTest, WithoutARunningSceneTheOrderWaitsForOne) {
    Scene* scene = Scene::create();
    Node* root = node(nullptr, "root");
    node(root, "x");
    node(root, "y"); // drawn after x
    root->onEnter();
    listen(root->getChildByName("x"));
    listen(root->getChildByName("y"));
    EXPECT_EQ(probe(), (Heard{"x", "y"})) << "no tree to sort against: registration order";

    root->onExit();
    // root leaves its stand-alone running state before joining the scene, which enters it when the
    // scene is run.
    scene->addChild(root);
    runScene(scene);
    EXPECT_EQ(probe(), (Heard{"y", "x"}));
}

TEST_F(SceneGraphDispatchTest, AParentsZOrderChangeReordersItsSubtree) {
    Scene* scene = runScene();
    Node* first = node(scene, "first");
    Node* second = node(scene, "second");
    listen(node(first, "under-first"));
    listen(node(second, "under-second"));
    // second was added later and is drawn later, so its child is heard first until first's local Z
    // is raised.
    EXPECT_EQ(probe(), (Heard{"under-second", "under-first"}));

    // The parents have no listeners of their own.
    first->setLocalZOrder(1);
    scene->sortAllChildren(); // as the next visit does
    EXPECT_EQ(probe(), (Heard{"under-first", "under-second"}));
}

TEST_F(SceneGraphDispatchTest, PausingAndResumingReachTheSubtreeOnlyWhenAsked) {
    Scene* scene = runScene();
    Node* parent = node(scene, "parent");
    Node* child = node(parent, "child");
    node(child, "grandchild");
    Node* sibling = node(scene, "sibling");
    for (Node* target : {parent, child, child->getChildByName("grandchild"), sibling})
        listen(target);
    const Heard everyone{"sibling", "grandchild", "child", "parent"};
    ASSERT_EQ(probe(), everyone);

    struct Case {
        bool recursive;
        Heard whilePaused;
    };
    const Case cases[] = {
        {false, {"sibling", "grandchild", "child"}},
        {true, {"sibling"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recursive ? "recursive" : "node only");
        // A non-recursive pause silences only parent, while a recursive one silences its whole
        // subtree. Each resume must restore everyone.
        dispatcher()->pauseEventListenersForTarget(parent, c.recursive);
        EXPECT_EQ(probe(), c.whilePaused);
        dispatcher()->resumeEventListenersForTarget(parent, c.recursive);
        EXPECT_EQ(probe(), everyone);
    }
}

TEST_F(SceneGraphDispatchTest, RemovingForATargetRecursivelyTakesItsSubtreeAndItsPendingListeners) {
    Scene* scene = runScene();
    Node* parent = node(scene, "parent");
    Node* child = node(parent, "child");
    Node* grandchild = node(child, "grandchild");
    Node* front = node(scene, "front");
    // Held here too, to look at them once the dispatcher lets go.
    std::vector<EventListener*> removed;
    // An extra reference on each listener lets it be inspected after the dispatcher drops it.
    auto keep = [&removed](EventListener* listener) {
        listener->retain();
        removed.push_back(listener);
    };
    for (Node* target : {parent, child, grandchild})
        keep(listen(target));

    bool once = true;
    listen(front, "front", [&] {
        if (!once) return;
        once = false;
        // Added during the dispatch, so still pending when the subtree goes.
        keep(listen(grandchild, "late"));
        dispatcher()->removeEventListenersForTarget(parent, true);
    });

    // front is drawn last and so is heard first. Its callback removes parent's subtree listeners
    // and the late one before any of them is reached, and the second probe shows they stay gone.
    EXPECT_EQ(probe(), Heard{"front"});
    EXPECT_EQ(probe(), Heard{"front"});
    // Draining the pool drops the references from create, so a remaining count of 1 is the test's
    // own.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The three subtree listeners plus the late one.
    ASSERT_EQ(removed.size(), 4u);
    for (EventListener* listener : removed) {
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(listener->getAssociatedNode(), nullptr);
        EXPECT_EQ(listener->getReferenceCount(), 1u) << "the dispatcher still holds a reference";
        listener->release();
    }
}

TEST_F(SceneGraphDispatchTest, AListenerAddedDuringADispatchJoinsAfterItAsItsNodeRuns) {
    struct Case {
        const char* name;
        bool attachBeforeAdding;
        bool attachAfterAdding;
        Heard next;
    };
    const Case cases[] = {
        {"node already running", true, false, {"new", "trigger"}},
        {"node starts running while the listener waits", false, true, {"new", "trigger"}},
        {"node never runs", false, false, {"trigger"}},
    };
    Scene* scene = runScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool once = true;
        // Each case adds a fresh trigger node. Its listener, on its first hearing only, creates
        // "new" in the way the case names.
        listen(node(scene, "trigger"), "trigger", [&] {
            if (!once) return;
            once = false;
            Node* target = node(c.attachBeforeAdding ? scene : nullptr, "new");
            listen(target);
            if (c.attachAfterAdding) scene->addChild(target);
        });
        EXPECT_EQ(probe(), Heard{"trigger"}) << "not heard by the event that added it";
        // On the next probe "new" is heard only if its node runs by then, and since it was added
        // after trigger it is heard first.
        EXPECT_EQ(probe(), c.next);
        // Listeners and children are cleared so each case starts from an empty scene.
        dispatcher()->removeAllEventListeners();
        scene->removeAllChildren();
    }
}

TEST_F(SceneGraphDispatchTest, ChangesDuringAWalkNeitherReorderNorCompactIt) {
    Scene* scene = runScene();
    Node* a = node(scene, "a");
    listen(a);
    listen(node(scene, "b"));
    Node* c = node(scene, "c");
    listen(c);
    bool once = true;
    // d was added last, so it is heard first. Its one-time callback raises a, destroys c and
    // dispatches again from inside the walk.
    listen(node(scene, "d"), "d", [&] {
        if (!once) return;
        once = false;
        a->setGlobalZOrder(5.0f);
        c->removeFromParent(); // destroys c: its listener must be skipped, not freed
        dispatcher()->dispatchCustomEvent(kProbe);
    });
    PoolManager::getInstance()->getCurrentPool()->clear(); // the tree alone owns the nodes

    // The nested dispatch walks the same, unsorted list; so does the rest of
    // the outer walk.
    EXPECT_EQ(probe(), (Heard{"d", "d", "b", "a", "b", "a"}));
    // Only the next dispatch sorts again, so a's global Z of 5 puts it first and c is gone.
    EXPECT_EQ(probe(), (Heard{"a", "d", "b"}));
}

TEST_F(SceneGraphDispatchTest, AListenerLeavingWithItsNodeForgetsItsClaimedTouches) {
    Scene* scene = runScene();
    Node* holder = node(scene, "holder");
    auto* listener = EventListenerTouchOneByOne::create();
    int moved = 0;
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchMoved = [&moved](Touch*, Event*) { ++moved; };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, holder);
    listener->retain(); // kept by its owner beyond its node, as widgets keep theirs
    // Draining the pool leaves holder owned only by the scene, so removeFromParent destroys it.
    PoolManager::getInstance()->getCurrentPool()->clear();

    Touch touch;
    touch.setTouchInfo(0, 10.0f, 10.0f);
    sendTouch(EventTouch::EventCode::BEGAN, &touch);
    // onTouchBegan returned true, so the listener claimed the touch.
    ASSERT_EQ(listener->getClaimedTouches().size(), 1u);

    holder->removeFromParent(); // destroyed: its listeners leave the dispatcher
    sendTouch(EventTouch::EventCode::ENDED, &touch);
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, node(scene, "new holder"));
    // Registered again on a new node, the listener must carry no claims from its earlier
    // registration.
    EXPECT_TRUE(listener->getClaimedTouches().empty());

    // A later finger whose touch happens to live at the same address.
    sendTouch(EventTouch::EventCode::MOVED, &touch);
    // The same Touch address must not count as claimed, so onTouchMoved never runs.
    EXPECT_EQ(moved, 0);
    listener->release();
}

} // namespace
} // namespace ember
