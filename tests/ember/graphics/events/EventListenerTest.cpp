/*
 * Tests the listener kinds on their own and through a dispatcher. It covers the type and
 * identifier each kind gets, the callbacks each kind needs to be accepted, keyboard and
 * acceleration delivery, cloning, and custom listeners with an empty callback. The fixture gives
 * every test an autorelease pool and an enabled dispatcher.
 */
#include "ember/foundation/events/EventListener.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/events/EventAcceleration.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventKeyboard.h"
#include "ember/foundation/events/EventListenerAcceleration.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/foundation/events/EventListenerKeyboard.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/foundation/events/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

class EventListenerTest : public ::testing::Test {
protected:
    EventListenerTest() { dispatcher_->setEnabled(true); }
    ~EventListenerTest() override { dispatcher_->release(); }

    AutoreleasePool pool_{"event listener test"};
    EventDispatcher* dispatcher_ = new EventDispatcher();
};

// Creation alone leaves each listener paused, unregistered, enabled, at priority 0 and with no
// node. A custom listener's identifier is its event name, and getType is compared as a plain
// integer.
TEST_F(EventListenerTest, EachKindHasItsTypeAndIdentifierAndStartsPausedAndUnregistered) {
    struct Case {
        EventListener* listener;
        int type;
        const char* id;
    };
    const Case cases[] = {
        {EventListenerTouchOneByOne::create(), 1, "__em_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), 2, "__em_touch_all_at_once"},
        {EventListenerKeyboard::create(), 3, "__em_keyboard"},
        {EventListenerAcceleration::create(nullptr), 5, "__em_acceleration"},
        {EventListenerCustom::create("door_opened", [](EventCustom*) {}), 8, "door_opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(static_cast<int>(c.listener->getType()), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getFixedPriority(), 0);
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr);
        // Handed to the current pool: the creator's reference only.
        EXPECT_EQ(c.listener->getReferenceCount(), 1u);
        EXPECT_TRUE(pool_.contains(c.listener));
    }
}

// Each helper creates a listener, lets setUp set callbacks, and upcasts, so all cases share one
// table. The cases show that one-by-one needs onTouchBegan, while a single ended or cancelled
// callback is enough for all-at-once. A single released callback is enough for keyboard.
// Acceleration is available even with no callback, and custom needs a non-empty callback.
TEST_F(EventListenerTest, AvailabilityFollowsTheCallbacksEachKindNeeds) {
    auto oneByOne = [](std::function<void(EventListenerTouchOneByOne*)> setUp) {
        auto* listener = EventListenerTouchOneByOne::create();
        setUp(listener);
        return static_cast<EventListener*>(listener);
    };
    auto allAtOnce = [](std::function<void(EventListenerTouchAllAtOnce*)> setUp) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        setUp(listener);
        return static_cast<EventListener*>(listener);
    };
    auto keyboard = [](std::function<void(EventListenerKeyboard*)> setUp) {
        auto* listener = EventListenerKeyboard::create();
        setUp(listener);
        return static_cast<EventListener*>(listener);
    };
    auto touchCallback = [](Touch*, Event*) {};
    auto touchesCallback = [](const std::vector<Touch*>&, Event*) {};
    auto keyCallback = [](EventKeyboard::KeyCode, Event*) {};

    struct Case {
        const char* name;
        EventListener* listener;
        bool available;
    };
    const Case cases[] = {
        {"one-by-one without callbacks", oneByOne([](auto*) {}), false},
        {"one-by-one without began",
         oneByOne([&](auto* l) { l->onTouchMoved = l->onTouchEnded = l->onTouchCancelled = touchCallback; }),
         false},
        {"one-by-one with began only",
         oneByOne([](auto* l) { l->onTouchBegan = [](Touch*, Event*) { return true; }; }), true},
        {"all-at-once without callbacks", allAtOnce([](auto*) {}), false},
        {"all-at-once with ended only", allAtOnce([&](auto* l) { l->onTouchesEnded = touchesCallback; }),
         true},
        {"all-at-once with cancelled only",
         allAtOnce([&](auto* l) { l->onTouchesCancelled = touchesCallback; }), true},
        {"keyboard without callbacks", keyboard([](auto*) {}), false},
        {"keyboard with released only", keyboard([&](auto* l) { l->onKeyReleased = keyCallback; }), true},
        {"acceleration without callback", EventListenerAcceleration::create(nullptr), true},
        {"custom with callback", EventListenerCustom::create("e", [](EventCustom*) {}), true},
        {"custom with empty callback", EventListenerCustom::create("e", nullptr), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.listener->checkAvailable(), c.available) << c.name;
    }
}

// A press goes only to onKeyPressed and a release only to onKeyReleased. If the matching callback
// is missing, nothing is called, and the other callback does not run in its place.
TEST_F(EventListenerTest, KeyboardRoutesPressesAndReleasesToTheirOwnCallbackOnly) {
    struct Case {
        bool pressed;
        bool hasPressed;
        bool hasReleased;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, true, true, {"pressed 7"}},
        {false, true, true, {"released 7"}},
        {true, false, true, {}},
        {false, true, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        auto* listener = EventListenerKeyboard::create();
        if (c.hasPressed) {
            listener->onKeyPressed = [&](EventKeyboard::KeyCode key, Event*) {
                calls.push_back("pressed " + std::to_string(static_cast<int>(key)));
            };
        }
        if (c.hasReleased) {
            listener->onKeyReleased = [&](EventKeyboard::KeyCode key, Event*) {
                calls.push_back("released " + std::to_string(static_cast<int>(key)));
            };
        }
        dispatcher_->addEventListenerWithFixedPriority(listener, 1);
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(7), c.pressed);
        dispatcher_->dispatchEvent(&event);
        EXPECT_EQ(calls, c.expected) << "pressed=" << c.pressed << " onKeyPressed=" << c.hasPressed
                                     << " onKeyReleased=" << c.hasReleased;
        // The callbacks capture the loop's local calls by reference. The listener must therefore
        // be taken out before that vector goes away and the next case dispatches.
        dispatcher_->removeEventListener(listener);
    }
}

// The callback receives the address of the event's own Acceleration and the event itself. The x
// value read inside shows the sample reached it.
TEST_F(EventListenerTest, AccelerationListenerPassesTheEventsOwnSample) {
    const Acceleration* received = nullptr;
    Event* receivedEvent = nullptr;
    double x = 0.0;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* sample, Event* event) {
        received = sample;
        receivedEvent = event;
        x = sample->x;
    });
    dispatcher_->addEventListenerWithFixedPriority(listener, 1);

    Acceleration sample;
    sample.x = 0.5;
    EventAcceleration event(sample);
    dispatcher_->dispatchEvent(&event);
    EXPECT_EQ(received, &event.getAcceleration());
    EXPECT_EQ(receivedEvent, &event);
    EXPECT_EQ(x, 0.5);
}

TEST_F(EventListenerTest, AccelerationListenerWithoutCallbackIgnoresTheEvent) {
    auto* listener = EventListenerAcceleration::create(nullptr);
    dispatcher_->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_TRUE(listener->isRegistered());
    // With no callback, dispatching must neither fail nor stop the event.
    EventAcceleration event(Acceleration{});
    dispatcher_->dispatchEvent(&event); // must not call the empty callback
    EXPECT_FALSE(event.isStopped());
}

// The original is registered and has claimed the touch, because the event's default code reached
// onTouchBegan.
TEST_F(EventListenerTest, CloneOfARegisteredListenerIsFreshWithTheSameCallbacks) {
    int began = 0;
    auto* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    original->setSwallowTouches(true);
    dispatcher_->addEventListenerWithFixedPriority(original, -1);
    Touch touch;
    EventTouch event;
    event.addTouch(&touch);
    dispatcher_->dispatchEvent(&event);
    ASSERT_EQ(began, 1);

    // The clone comes back unregistered, paused and at priority 0, and it goes into the current
    // pool. It keeps the identifier, the swallow flag, the claimed touches and the began callback,
    // so calling it raises the same counter.
    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    EXPECT_EQ(copy->getFixedPriority(), 0);
    EXPECT_EQ(copy->getListenerID(), original->getListenerID());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getClaimedTouches(), std::vector<Touch*>{&touch});
    EXPECT_TRUE(pool_.contains(copy));
    copy->onTouchBegan(&touch, &event);
    EXPECT_EQ(began, 2);
}

TEST_F(EventListenerTest, ClonesOfTheOtherKindsKeepTheirCallbacksAndIdentifiers) {
    std::vector<std::string> calls;

    auto* custom = EventListenerCustom::create("bell", [&](EventCustom*) { calls.push_back("custom"); });
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { calls.push_back("pressed"); };
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { calls.push_back("released"); };
    auto* acceleration =
        EventListenerAcceleration::create([&](Acceleration*, Event*) { calls.push_back("acceleration"); });
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesMoved = [&](const std::vector<Touch*>&, Event*) { calls.push_back("moved"); };

    // Only the clones are registered, so every log entry below comes from a copy's callback.
    for (EventListener* original : std::vector<EventListener*>{custom, keyboard, acceleration, allAtOnce}) {
        EventListener* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getListenerID(), original->getListenerID());
        EXPECT_EQ(copy->getType(), original->getType());
        EXPECT_TRUE(copy->isPaused());
        EXPECT_FALSE(copy->isRegistered());
        dispatcher_->addEventListenerWithFixedPriority(copy, 1);
    }

    dispatcher_->dispatchCustomEvent("bell");
    EventKeyboard press(EventKeyboard::KeyCode::KEY_NONE, true);
    dispatcher_->dispatchEvent(&press);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_NONE, false);
    dispatcher_->dispatchEvent(&release);
    EventAcceleration shake(Acceleration{});
    dispatcher_->dispatchEvent(&shake);
    Touch touch;
    EventTouch move;
    move.setEventCode(EventTouch::EventCode::MOVED);
    move.addTouch(&touch);
    // MOVED reaches the all-at-once copy directly, since no began or claim step applies to that
    // kind.
    dispatcher_->dispatchEvent(&move);

    EXPECT_EQ(calls, (std::vector<std::string>{"custom", "pressed", "released", "acceleration", "moved"}));
}

// addCustomEventListener still returns the listener when the callback is empty. It stays
// unregistered with only the pool's reference, and the dispatch that follows must not call it.
TEST_F(EventListenerTest, CustomListenerWithEmptyCallbackIsReturnedUnregistered) {
    EventListenerCustom* listener = dispatcher_->addCustomEventListener("bell", nullptr);
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    dispatcher_->dispatchCustomEvent("bell");
}

} // namespace
} // namespace ember
