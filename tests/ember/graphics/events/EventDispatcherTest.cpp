/*
 * Tests EventDispatcher with custom events, including the order of calls and what happens when
 * listeners change during a dispatch. The fixture keeps an autorelease pool and an enabled
 * dispatcher. add() registers RecordingListener objects that push their names into the shared
 * calls_ log. dispatch() clears that log, fires one custom event and returns the names in call
 * order. Listeners start with one reference held by the pool and gain one from the dispatcher.
 * Calling pool_.clear() leaves the dispatcher as the sole owner, so a `destroyed` counter shows
 * exactly when the dispatcher lets a listener go.
 */
#include "ember/graphics/events/EventDispatcher.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/EventListenerCustom.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

// A custom listener that records its name in a shared call log.
class RecordingListener : public EventListenerCustom {
public:
    // The callback captures the listener itself to reach the private calls_, and takes name and
    // extra by value. It logs the name before running extra, so a listener that stops or changes
    // the dispatch still shows up in the log.
    static RecordingListener* create(const std::string& eventName, const std::string& name,
                                     std::vector<std::string>* calls,
                                     std::function<void(EventCustom*)> extra = nullptr) {
        auto* listener = new RecordingListener(calls);
        listener->init(eventName, [listener, name, extra](EventCustom* event) {
            listener->calls_->push_back(name);
            if (extra) extra(event);
        });
        // Hands the creating reference to the current pool, so the count is 1 until a dispatcher
        // retains it. The tests expect 2 after a successful add.
        listener->autorelease();
        return listener;
    }

    // Lets a test see the moment the last reference drops: the shared counter goes up once per
    // destruction.
    ~RecordingListener() override {
        if (destroyed) ++*destroyed;
    }

    // Null by default, so destruction is not counted until a test points this at its own counter.
    int* destroyed = nullptr;

private:
    explicit RecordingListener(std::vector<std::string>* calls) : calls_(calls) {}
    std::vector<std::string>* calls_;
};

class EventDispatcherTest : public ::testing::Test {
protected:
    // A new dispatcher starts disabled, as the first test shows, so every fixture test enables it
    // here.
    EventDispatcherTest() { dispatcher_->setEnabled(true); }
    // The body runs before the members are destroyed, so the dispatcher lets go of its listeners
    // while pool_ still exists. The pool is destroyed last and releases whatever remains in it.
    ~EventDispatcherTest() override { dispatcher_->release(); }

    // Defaults to the "tick" event. The returned pointer is owned by the pool and, when the add is
    // accepted, by the dispatcher.
    RecordingListener* add(const std::string& name, int priority,
                           std::function<void(EventCustom*)> extra = nullptr,
                           const std::string& eventName = "tick") {
        RecordingListener* listener = RecordingListener::create(eventName, name, &calls_, std::move(extra));
        dispatcher_->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Clearing first makes each returned vector hold the calls of this one dispatch, nested
    // dispatches included.
    std::vector<std::string> dispatch(const std::string& eventName = "tick") {
        calls_.clear();
        dispatcher_->dispatchCustomEvent(eventName);
        return calls_;
    }

    // Declared before dispatcher_ so it already exists when listeners are created and autoreleased
    // into it.
    AutoreleasePool pool_{"event dispatcher test"};
    EventDispatcher* dispatcher_ = new EventDispatcher();
    std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

// Uses its own pool and dispatcher so that it can observe the initial disabled state, which the
// fixture skips. A listener added while the dispatcher is disabled is kept and heard once enabling
// happens.
TEST(EventDispatcher, StartsDisabledAndCallsNothingUntilEnabled) {
    AutoreleasePool pool("disabled dispatcher test");
    auto* dispatcher = new EventDispatcher();
    EXPECT_FALSE(dispatcher->isEnabled());
    int calls = 0;
    dispatcher->addCustomEventListener("tick", [&](EventCustom*) { ++calls; });
    dispatcher->dispatchCustomEvent("tick");
    EXPECT_EQ(calls, 0);
    dispatcher->setEnabled(true);
    EXPECT_TRUE(dispatcher->isEnabled());
    dispatcher->dispatchCustomEvent("tick");
    EXPECT_EQ(calls, 1);
    dispatcher->release();
}

TEST_F(EventDispatcherTest, CustomListenerGetsItsEventWithUserDataAndIsUnpaused) {
    std::string received;
    void* userData = nullptr;
    EventListenerCustom* listener = dispatcher_->addCustomEventListener("bell", [&](EventCustom* event) {
        received = event->getEventName();
        userData = event->getUserData();
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_FALSE(listener->isPaused());
    // addCustomEventListener registers at fixed priority 1.
    EXPECT_EQ(listener->getFixedPriority(), 1);
    EXPECT_EQ(listener->getReferenceCount(), 2u); // the pool's and the dispatcher's

    int payload = 0;
    // An event with another name never reaches the "bell" listener, so received stays empty.
    dispatcher_->dispatchCustomEvent("other", &payload);
    EXPECT_EQ(received, "");
    dispatcher_->dispatchCustomEvent("bell", &payload);
    EXPECT_EQ(received, "bell");
    EXPECT_EQ(userData, &payload);
}

// Priorities run in ascending order, negative ones first, and ties keep their order of
// registration. For example, the two -3 entries come out as #1 before #6, and the two 1 entries as
// #2 before #5.
TEST_F(EventDispatcherTest, FixedPrioritiesRunLowestFirstAndTiesInRegistrationOrder) {
    const int priorities[] = {5, -3, 1, -10, 2, 1, -3};
    for (int i = 0; i < 7; ++i)
        add("p" + std::to_string(priorities[i]) + "#" + std::to_string(i), priorities[i]);
    EXPECT_EQ(dispatch(), (Calls{"p-10#3", "p-3#1", "p-3#6", "p1#2", "p1#5", "p2#4", "p5#0"}));
}

TEST_F(EventDispatcherTest, EqualPrioritiesKeepRegistrationOrderInLongLists) {
    // Sixty listeners: well past the size where an unstable sort would do.
    const int priorities[] = {-1, 2, 1};
    // The priority is picked by i % 3: a remainder of 0 gives -1, 1 gives 2, and 2 gives 1.
    for (int i = 0; i < 60; ++i)
        add(std::to_string(i), priorities[i % 3]);
    Calls expected;
    // The remainders 0, 2 and 1 are the groups at priorities -1, 1 and 2. Inside each group the
    // indices rise, which is registration order.
    for (int first : {0, 2, 1}) {
        for (int i = first; i < 60; i += 3)
            expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(dispatch(), expected);
}

// Priority 0 is refused, and so is a listener whose callback is empty. A refused listener stays
// unregistered and keeps only the pool's reference.
TEST_F(EventDispatcherTest, FixedPriorityZeroAndUnavailableListenersAreRefused) {
    auto* zero = RecordingListener::create("tick", "zero", &calls_);
    dispatcher_->addEventListenerWithFixedPriority(zero, 0);
    auto* empty = EventListenerCustom::create("tick", nullptr);
    dispatcher_->addEventListenerWithFixedPriority(empty, 1);
    EXPECT_FALSE(zero->isRegistered());
    EXPECT_FALSE(empty->isRegistered());
    EXPECT_EQ(zero->getReferenceCount(), 1u);
    EXPECT_EQ(empty->getReferenceCount(), 1u);
    EXPECT_EQ(dispatch(), Calls{});
}

// stopPropagation inside "stopper" ends the walk. "stopper" is still logged because
// RecordingListener logs before running extra.
TEST_F(EventDispatcherTest, StoppingTheEventEndsTheWalk) {
    add("first", -1);
    add("stopper", 1, [](EventCustom* event) { event->stopPropagation(); });
    add("never", 2);
    EXPECT_EQ(dispatch(), (Calls{"first", "stopper"}));
}

// A disabled listener stays registered but is passed over by the dispatch.
TEST_F(EventDispatcherTest, DisabledListenersAreSkipped) {
    add("a", 1)->setEnabled(false);
    add("b", 2);
    EXPECT_EQ(dispatch(), Calls{"b"});
}

// Removal drops the dispatcher's reference, taking the count from 2 to 1. The later removals leave
// it at 1, so pool_.clear() destroys the listener exactly once.
TEST_F(EventDispatcherTest, RemovingAListenerStopsItAndDropsTheDispatchersReference) {
    int destroyed = 0;
    RecordingListener* listener = add("a", 1);
    listener->destroyed = &destroyed;
    add("b", 2);
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    dispatcher_->removeEventListener(listener);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_EQ(dispatch(), Calls{"b"});

    // Removing again, or removing null, does nothing.
    dispatcher_->removeEventListener(listener);
    dispatcher_->removeEventListener(nullptr);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    pool_.clear();
    EXPECT_EQ(destroyed, 1);
}

// Removing the only "tick" listener leaves that event with no listeners. Adding the same object
// back at the same priority still works.
TEST_F(EventDispatcherTest, AListenerCanBeAddedAgainAfterItsIdentifierEmptied) {
    RecordingListener* listener = add("a", 1);
    dispatcher_->removeEventListener(listener);
    dispatcher_->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_EQ(dispatch(), Calls{"a"});
}

// Removal by event name leaves listeners of other events registered.
TEST_F(EventDispatcherTest, RemoveCustomEventListenersTakesOnlyThatName) {
    add("tick 1", 1);
    add("tick 2", 2);
    add("tock", 1, nullptr, "tock");
    dispatcher_->removeCustomEventListeners("tick");
    EXPECT_EQ(dispatch("tick"), Calls{});
    EXPECT_EQ(dispatch("tock"), Calls{"tock"});
}

// removeAllEventListeners spares listeners on these three internal event names and drops only
// "tick".
TEST_F(EventDispatcherTest, RemoveAllKeepsTheInternalIdentifiers) {
    for (const char* name :
         {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated", "tick"}) {
        add(name, 1, nullptr, name);
    }
    dispatcher_->removeAllEventListeners();
    EXPECT_EQ(dispatch("tick"), Calls{});
    EXPECT_EQ(dispatch("event_come_to_foreground"), Calls{"event_come_to_foreground"});
    EXPECT_EQ(dispatch("event_come_to_background"), Calls{"event_come_to_background"});
    EXPECT_EQ(dispatch("event_renderer_recreated"), Calls{"event_renderer_recreated"});
}

// After the pool lets go, the dispatcher holds the sole references. Releasing it destroys both
// listeners, including the one on an internal name that removeAll would have spared. A new
// dispatcher is assigned so the fixture destructor still has one to release.
TEST_F(EventDispatcherTest, DestroyingTheDispatcherReleasesEveryListener) {
    int destroyed = 0;
    add("a", 1, nullptr, "event_renderer_recreated")->destroyed = &destroyed;
    add("b", -1)->destroyed = &destroyed;
    pool_.clear();
    EXPECT_EQ(destroyed, 0);
    dispatcher_->release();
    dispatcher_ = new EventDispatcher();
    EXPECT_EQ(destroyed, 2);
}

// "remover" at -1 runs before "victim" at 1. Clearing victim makes the removal happen only in the
// first dispatch.
TEST_F(EventDispatcherTest, AListenerRemovedEarlierInTheDispatchIsSkippedAndLivesUntilItsEnd) {
    int destroyed = 0;
    RecordingListener* victim = nullptr;
    unsigned countDuringDispatch = 0;
    add("remover", -1, [&](EventCustom*) {
        if (!victim) return;
        dispatcher_->removeEventListener(victim);
        countDuringDispatch = victim->getReferenceCount();
        victim = nullptr;
    });
    victim = add("victim", 1);
    victim->destroyed = &destroyed;
    add("after", 2);
    // From here on, "victim" lives only as long as the dispatcher's lists hold it.
    pool_.clear(); // the dispatcher holds the only reference now

    // The victim is skipped in this same walk, kept alive with a count of 1 while the walk runs,
    // and destroyed by the time dispatch returns.
    EXPECT_EQ(dispatch(), (Calls{"remover", "after"}));
    EXPECT_EQ(countDuringDispatch, 1u); // still held by its list
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dispatch(), (Calls{"remover", "after"}));
}

// "late" has priority -5, below adder's 1, yet it waits for the next dispatch, where it runs
// first.
TEST_F(EventDispatcherTest, AListenerAddedDuringADispatchHearsOnlyTheNextOne) {
    bool added = false;
    add("adder", 1, [&](EventCustom*) {
        if (added) return;
        added = true;
        add("late", -5);
    });
    add("other", 2);
    EXPECT_EQ(dispatch(), (Calls{"adder", "other"}));
    EXPECT_EQ(dispatch(), (Calls{"late", "adder", "other"}));
}

// A listener added and then removed within one dispatch never joins any list. Once the pool lets
// go it is destroyed, so the dispatcher kept no reference to it.
TEST_F(EventDispatcherTest, AListenerAddedAndRemovedDuringADispatchIsNeverRegistered) {
    int destroyed = 0;
    add("adder", 1, [&](EventCustom*) {
        RecordingListener* late = add("late", 2);
        late->destroyed = &destroyed;
        dispatcher_->removeEventListener(late);
        EXPECT_FALSE(late->isRegistered());
    });
    EXPECT_EQ(dispatch(), Calls{"adder"});
    pool_.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EventDispatcherTest, AListenerRemovedAndAddedBackDuringADispatchIsListedOnce) {
    // "self" takes itself out and back; "mover" does it to "moved" before its
    // turn, and to "tock", a listener of another event.
    int destroyed = 0;
    bool firstTick = true;
    RecordingListener* self = nullptr;
    RecordingListener* moved = nullptr;
    RecordingListener* tock = nullptr;
    // "self" removes itself and adds itself back at the same priority during its own call. It is
    // still called once per dispatch.
    self = add("self", 1, [&](EventCustom*) {
        if (!firstTick) return;
        dispatcher_->removeEventListener(self);
        dispatcher_->addEventListenerWithFixedPriority(self, 1);
    });
    add("mover", 2, [&](EventCustom*) {
        if (!firstTick) return;
        firstTick = false;
        // "moved" at priority 3 has not been reached yet, and "tock" listens to another event.
        // Both are taken out and put back at priority 3.
        for (RecordingListener* listener : {moved, tock}) {
            dispatcher_->removeEventListener(listener);
            dispatcher_->addEventListenerWithFixedPriority(listener, 3);
        }
    });
    moved = add("moved", 3);
    tock = add("tock", 1, nullptr, "tock");
    for (RecordingListener* listener : {self, moved, tock})
        listener->destroyed = &destroyed;
    pool_.clear(); // the dispatcher holds the only references now

    // Added back during the walk, "moved" waits for the next event.
    EXPECT_EQ(dispatch(), (Calls{"self", "mover"}));
    // In the second dispatch firstTick is false, so nothing moves, and "moved" is called after
    // "mover" as a priority-3 listener.
    EXPECT_EQ(dispatch(), (Calls{"self", "mover", "moved"}));
    EXPECT_EQ(dispatch("tock"), Calls{"tock"});
    // A count of 1 each shows the dispatcher holds a single reference to each re-added listener,
    // not one per add.
    for (RecordingListener* listener : {self, moved, tock})
        EXPECT_EQ(listener->getReferenceCount(), 1u);

    // One removal now takes each of them out for good.
    for (RecordingListener* listener : {self, moved, tock})
        dispatcher_->removeEventListener(listener);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(dispatch(), Calls{"mover"});
}

// Removing, adding back and removing again in one call leaves the listener out. It is destroyed
// once the dispatch ends.
TEST_F(EventDispatcherTest, AListenerRemovedAddedBackAndRemovedAgainDuringADispatchIsGone) {
    int destroyed = 0;
    RecordingListener* victim = nullptr;
    add("remover", -1, [&](EventCustom*) {
        if (!victim) return;
        dispatcher_->removeEventListener(victim);
        dispatcher_->addEventListenerWithFixedPriority(victim, 1);
        dispatcher_->removeEventListener(victim);
        EXPECT_FALSE(victim->isRegistered());
        victim = nullptr;
    });
    victim = add("victim", 1);
    victim->destroyed = &destroyed;
    pool_.clear();
    EXPECT_EQ(dispatch(), Calls{"remover"});
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dispatch(), Calls{"remover"});
}

TEST_F(EventDispatcherTest, PendingListenersJoinOnlyWhenTheOutermostDispatchEnds) {
    // The outer "tick" dispatches "tock" twice; a "tock" listener added inside
    // the first nested dispatch must wait for the end of "tick", not of "tock".
    Calls nested;
    int tocks = 0;
    add(
        "tock listener", 1,
        [&](EventCustom*) {
            // The counter makes the add happen only in the first nested "tock" dispatch.
            if (++tocks == 1) add("late tock", 2, nullptr, "tock");
        },
        "tock");
    add("outer", 1, [&](EventCustom*) {
        dispatcher_->dispatchCustomEvent("tock");
        dispatcher_->dispatchCustomEvent("tock");
    });
    // The second nested "tock" still calls only "tock listener": "late tock" stays pending until
    // the outer "tick" walk ends.
    EXPECT_EQ(dispatch("tick"), (Calls{"outer", "tock listener", "tock listener"}));
    EXPECT_EQ(dispatch("tock"), (Calls{"tock listener", "late tock"}));
}

// Forty listeners share priority 1, so only registration order decides the order of calls.
TEST_F(EventDispatcherTest, ANestedDispatchOfTheSameEventLeavesTheOuterWalkIntact) {
    // The removal marks the list for sorting while the outer walk is on it;
    // the nested dispatch must not reorder it under the outer one.
    std::vector<RecordingListener*> listeners;
    bool nested = false;
    for (int i = 0; i < 40; ++i) {
        // Listener 5 removes the last one and then dispatches "tick" again. The nested flag stops
        // it from doing this a second time.
        listeners.push_back(add(std::to_string(i), 1, [&, i](EventCustom*) {
            if (i != 5 || nested) return;
            nested = true;
            dispatcher_->removeEventListener(listeners[39]);
            dispatcher_->dispatchCustomEvent("tick");
        }));
    }
    Calls expected;
    for (int i = 0; i <= 5; ++i)
        expected.push_back(std::to_string(i));
    // The nested walk calls 0 through 38, with 39 removed. Listener 5 is logged again here, but
    // its extra returns early.
    for (int i = 0; i < 39; ++i)
        expected.push_back(std::to_string(i)); // the nested dispatch
    // The outer walk then resumes after 5, still in its original order, and skips the removed 39.
    for (int i = 6; i < 39; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(dispatch(), expected);
}

// A nested dispatch made while the dispatcher is disabled does not bring "late" in. "late" joins
// only after the outer dispatch, so the second dispatch calls "outer" and then "late".
TEST_F(EventDispatcherTest, ADisabledNestedDispatchLeavesPendingListenersWaiting) {
    bool once = false;
    add("outer", 1, [&](EventCustom*) {
        if (once) return;
        once = true;
        add("late", 2);
        dispatcher_->setEnabled(false);
        dispatcher_->dispatchCustomEvent("tick");
        dispatcher_->setEnabled(true);
    });
    EXPECT_EQ(dispatch(), Calls{"outer"});
    EXPECT_EQ(dispatch(), (Calls{"outer", "late"}));
}

// Removing all listeners inside "clearer" skips "skipped" in this walk. Because the pool has
// already let go, "skipped" is destroyed by the time dispatch returns, and "clearer" is gone for
// the third dispatch.
TEST_F(EventDispatcherTest, RemovingAllDuringADispatchSkipsTheRestAndReleasesAfterwards) {
    int destroyed = 0;
    add("clearer", -1, [&](EventCustom*) { dispatcher_->removeAllEventListeners(); });
    add("skipped", 1)->destroyed = &destroyed;
    pool_.clear();
    EXPECT_EQ(dispatch(), Calls{"clearer"});
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dispatch(), Calls{});
}

} // namespace
} // namespace ember
