/*
 * Checks the event classes: every kind reports its own type number and starts unstopped with no
 * target, EventTouch has room for fifteen touches up front, and EventCustom, EventAcceleration and
 * EventFocus keep what their constructors are given.
 */
#include "ember/foundation/events/Event.h"

#include "ember/foundation/events/EventAcceleration.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/EventFocus.h"
#include "ember/foundation/events/EventKeyboard.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/foundation/events/Touch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ember {
namespace {

TEST(Event, EachKindCarriesItsTypeNumberAndStartsFresh) {
    Acceleration sample;
    struct Case {
        std::unique_ptr<Event> event;
        int type;
    };
    Case cases[] = {
        {std::make_unique<EventTouch>(), 0},
        {std::make_unique<EventKeyboard>(EventKeyboard::KeyCode::KEY_NONE, true), 1},
        {std::make_unique<EventAcceleration>(sample), 2},
        {std::make_unique<EventFocus>(nullptr, nullptr), 4},
        {std::make_unique<EventCustom>("name"), 6},
    };
    for (const Case& c : cases) {
        // Expected type numbers: touch 0, keyboard 1, acceleration 2, focus 4, custom 6.
        EXPECT_EQ(static_cast<int>(c.event->getType()), c.type);
        EXPECT_FALSE(c.event->isStopped());
        EXPECT_EQ(c.event->getCurrentTarget(), nullptr);
    }
}

TEST(EventTouch, HoldsFifteenTouchesWithoutReallocating) {
    EventTouch event;
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::BEGAN);
    ASSERT_GE(event.getTouches().capacity(), 15u);
    // The buffer address before any touch is added; it must be unchanged after fifteen adds, which
    // shows no reallocation happened.
    const Touch* const* storage = event.getTouches().data();
    Touch touches[15];
    for (Touch& touch : touches)
        event.addTouch(&touch);
    EXPECT_EQ(event.getTouches().data(), storage);
    EXPECT_EQ(event.getTouches().size(), 15u);
    // The event lends the touches; it takes no reference.
    EXPECT_EQ(touches[0].getReferenceCount(), 1u);
}

TEST(EventCustom, CopiesItsNameAndHasNoUserData) {
    std::string name = "director_after_draw";
    EventCustom event(name);
    // Changing the caller's string afterwards must not change the event's name, so the event keeps
    // its own copy.
    name = "changed";
    EXPECT_EQ(event.getEventName(), "director_after_draw");
    // User data starts null, and setUserData stores the pointer as given.
    EXPECT_EQ(event.getUserData(), nullptr);
    int payload = 0;
    event.setUserData(&payload);
    EXPECT_EQ(event.getUserData(), &payload);
}

TEST(EventAcceleration, CopiesTheSample) {
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.0;
    sample.z = 9.5;
    sample.timestamp = 12.5;
    EventAcceleration event(sample);
    // The event keeps its own copy of the sample, so the later write to x does not show.
    sample.x = 7.0;
    EXPECT_EQ(event.getAcceleration().x, 0.25);
    EXPECT_EQ(event.getAcceleration().y, -1.0);
    EXPECT_EQ(event.getAcceleration().z, 9.5);
    EXPECT_EQ(event.getAcceleration().timestamp, 12.5);
}

TEST(EventFocus, TakesTheLosingWidgetFirst) {
    int losing = 0;
    int gaining = 0;
    auto* lose = reinterpret_cast<ui::Widget*>(&losing);
    auto* get = reinterpret_cast<ui::Widget*>(&gaining);
    // The constructor takes the widget losing focus first, then the one gaining it.
    EventFocus event(lose, get);
    EXPECT_EQ(event.getWidgetLoseFocus(), lose);
    EXPECT_EQ(event.getWidgetGetFocus(), get);
}

} // namespace
} // namespace ember
