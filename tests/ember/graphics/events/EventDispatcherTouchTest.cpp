/*
 * Tests how EventDispatcher routes EventTouch to one-by-one and all-at-once touch listeners. The
 * fixture owns three Touch objects with ids 0 to 2 and builds listeners whose callbacks log
 * "name:phase:ids" through record(). send() fills a stack EventTouch with some of those same Touch
 * objects and dispatches it, and take() empties the log. Tests check claiming in began,
 * swallowing, which touches reach all-at-once listeners, and that claims are forgotten when a
 * listener misses the end of a touch.
 */
#include "ember/graphics/events/EventDispatcher.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/foundation/events/Touch.h"
#include "tests/support/TouchPhaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace ember {
namespace {

using Calls = std::vector<std::string>;
using Code = EventTouch::EventCode;

// Touch listeners at fixed priorities that log every call as
// "name:phase:touch ids".
class TouchDispatchTest : public ::testing::Test {
public: // reached from the case tables below
    // The first argument to setTouchInfo is the id that record() prints, so touches_[i] shows up
    // as i.
    TouchDispatchTest() {
        dispatcher_->setEnabled(true);
        for (int i = 0; i < 3; ++i)
            touches_[i].setTouchInfo(i, 10.0f * i, 5.0f);
    }
    ~TouchDispatchTest() override { dispatcher_->release(); }

    // `claims` decides what onTouchBegan answers; `extra` runs inside every call.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, int priority, bool swallow,
                                         std::function<bool(Touch*)> claims = nullptr,
                                         std::function<void(Touch*, Event*)> extra = nullptr) {
        // If claims is null, onTouchBegan claims every touch. The log entry is written before
        // extra runs, so a listener that removes itself or stops the event is still logged.
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [=](Touch* touch, Event* event) {
            record(name, Code::BEGAN, {touch});
            if (extra) extra(touch, event);
            return claims ? claims(touch) : true;
        };
        // Builds one callback per later phase. Only began decides claiming, so these return
        // nothing.
        auto later = [=](Code code) {
            return [=](Touch* touch, Event* event) {
                record(name, code, {touch});
                if (extra) extra(touch, event);
            };
        };
        listener->onTouchMoved = later(Code::MOVED);
        listener->onTouchEnded = later(Code::ENDED);
        listener->onTouchCancelled = later(Code::CANCELLED);
        dispatcher_->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name, int priority) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto phase = [=](Code code) {
            return [=](const std::vector<Touch*>& touches, Event*) { record(name, code, touches); };
        };
        listener->onTouchesBegan = phase(Code::BEGAN);
        listener->onTouchesMoved = phase(Code::MOVED);
        listener->onTouchesEnded = phase(Code::ENDED);
        listener->onTouchesCancelled = phase(Code::CANCELLED);
        dispatcher_->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Ids are appended with no separator, so touches 0, 1 and 2 give "C:began:012".
    void record(const std::string& name, Code code, const std::vector<Touch*>& touches) {
        std::string entry = name + ":" + test::touchPhaseName(code) + ":";
        for (Touch* touch : touches)
            entry += std::to_string(touch->getId());
        calls_.push_back(entry);
    }

    // The event lives on the stack but points into touches_. Every send therefore reuses the same
    // Touch objects, which the claim tests rely on.
    void send(Code code, std::initializer_list<int> ids) {
        EventTouch event;
        event.setEventCode(code);
        for (int id : ids)
            event.addTouch(&touches_[id]);
        dispatcher_->dispatchEvent(&event);
    }

    // Swapping hands back everything logged so far and leaves calls_ empty.
    Calls take() {
        Calls calls;
        calls.swap(calls_);
        return calls;
    }

    AutoreleasePool pool_{"touch dispatch test"};
    EventDispatcher* dispatcher_ = new EventDispatcher();
    Touch touches_[3];
    Calls calls_;
};

// A at -2 runs before B at -1 and the all-at-once C at 1. When A swallows, its claim hides touch 0
// from B and C in every phase. When it does not swallow, all three hear every phase in priority
// order.
TEST_F(TouchDispatchTest, ASwallowingClaimerHidesTheTouchFromEveryLaterListener) {
    struct Case {
        bool swallow;
        Calls expected;
    };
    const Case cases[] = {
        {true, {"A:began:0", "A:moved:0", "A:ended:0"}},
        {false,
         {"A:began:0", "B:began:0", "C:began:0", "A:moved:0", "B:moved:0", "C:moved:0", "A:ended:0",
          "B:ended:0", "C:ended:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swallow ? "swallowing" : "not swallowing");
        // Each case starts with no touch listeners left over from the previous case.
        dispatcher_->removeAllEventListeners();
        oneByOne("A", -2, c.swallow);
        oneByOne("B", -1, false);
        allAtOnce("C", 1);
        send(Code::BEGAN, {0});
        send(Code::MOVED, {0});
        send(Code::ENDED, {0});
        EXPECT_EQ(take(), c.expected);
    }
}

// A declines the touch, so its began is logged but it hears nothing afterwards. B, which claimed,
// hears the moved and cancelled phases.
TEST_F(TouchDispatchTest, OnlyTheClaimersOfATouchHearItsLaterPhases) {
    oneByOne("A", -2, false, [](Touch*) { return false; });
    oneByOne("B", -1, false);
    send(Code::BEGAN, {0});
    send(Code::MOVED, {0});
    send(Code::CANCELLED, {0});
    EXPECT_EQ(take(), (Calls{"A:began:0", "B:began:0", "B:moved:0", "B:cancelled:0"}));
}

// A swallows only touch 0. Touch 1 goes on to B, which declines it, and then to C. C's call
// therefore carries touch 1 alone.
TEST_F(TouchDispatchTest, AllAtOnceListenersGetOnlyTheTouchesNobodySwallowed) {
    oneByOne("A", -1, true, [this](Touch* touch) { return touch == &touches_[0]; });
    oneByOne("B", 1, false, [](Touch*) { return false; });
    allAtOnce("C", 2);
    send(Code::BEGAN, {0, 1});
    EXPECT_EQ(take(), (Calls{"A:began:0", "A:began:1", "B:began:1", "C:began:1"}));
}

// With no one-by-one listeners, C gets all three touches in a single call.
TEST_F(TouchDispatchTest, AllAtOnceListenersAloneGetEveryTouch) {
    allAtOnce("C", 1);
    send(Code::BEGAN, {0, 1, 2});
    EXPECT_EQ(take(), Calls{"C:began:012"});
}

// A removes itself inside began, before its callback returns true. Its claim is not kept and it
// does not swallow, so B still hears the touch.
TEST_F(TouchDispatchTest, AListenerRemovingItselfInBeganNeitherClaimsNorSwallows) {
    EventListenerTouchOneByOne* self = nullptr;
    self = oneByOne("A", -1, true, nullptr, [&](Touch*, Event*) { dispatcher_->removeEventListener(self); });
    oneByOne("B", 1, false);
    send(Code::BEGAN, {0});
    EXPECT_TRUE(self->getClaimedTouches().empty());
    EXPECT_EQ(take(), (Calls{"A:began:0", "B:began:0"}));
}

// Each case makes L miss the ENDED phase in a different way. The test then checks that L's claim
// on touch 0 is still cleared. It also checks that, once L can hear again, a MOVED for the same
// Touch does not reach it.
TEST_F(TouchDispatchTest, EndedTouchesAreForgottenByListenersThatMissedTheEnd) {
    // A claimed touch must not outlive its end in a listener that could not
    // hear the end; a later finger may get the same Touch object.
    struct Case {
        const char* name;
        std::function<void(TouchDispatchTest*, EventListenerTouchOneByOne*)> beforeEnd;
        std::function<void(TouchDispatchTest*, EventListenerTouchOneByOne*)> afterEnd;
    };
    const Case cases[] = {
        {"listener disabled", [](auto*, auto* l) { l->setEnabled(false); },
         [](auto*, auto* l) { l->setEnabled(true); }},
        {"dispatcher disabled", [](auto* t, auto*) { t->dispatcher_->setEnabled(false); },
         [](auto* t, auto*) { t->dispatcher_->setEnabled(true); }},
        {"listener removed by an earlier one",
         [](auto* t, auto* l) {
             // "remover" at -5 runs before L at 1 and removes L only when the phase is ENDED.
             t->oneByOne("remover", -5, false, nullptr, [t, l](Touch*, Event* event) {
                 if (static_cast<EventTouch*>(event)->getEventCode() == Code::ENDED)
                     t->dispatcher_->removeEventListener(l);
             });
         },
         [](auto* t, auto* l) { t->dispatcher_->addEventListenerWithFixedPriority(l, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatcher_->removeAllEventListeners();
        EventListenerTouchOneByOne* listener = oneByOne("L", 1, false);
        send(Code::BEGAN, {0});
        ASSERT_EQ(listener->getClaimedTouches().size(), 1u);
        c.beforeEnd(this, listener);
        send(Code::ENDED, {0});
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        c.afterEnd(this, listener);
        take();
        send(Code::MOVED, {0}); // the same Touch, as a new finger that never began for L
        for (const std::string& call : take())
            EXPECT_NE(call, "L:moved:0");
    }
}

// On its first began, A adds "late", removes B and stops the event. Only A is logged, and the
// changes take effect once, when the dispatch ends.
TEST_F(TouchDispatchTest, StoppingATouchStillRunsTheDeferredUpdateOnce) {
    EventListenerTouchOneByOne* removed = oneByOne("B", 1, false);
    EventListenerTouchOneByOne* late = nullptr;
    oneByOne("A", -1, false, nullptr, [&](Touch*, Event* event) {
        if (late) return;
        late = oneByOne("late", 2, false);
        dispatcher_->removeEventListener(removed);
        event->stopPropagation();
    });
    allAtOnce("C", 3);
    // The extra retain keeps B alive after the pool clears and the dispatcher lets go, so its
    // count can still be read.
    removed->retain();
    pool_.clear();

    send(Code::BEGAN, {0});
    EXPECT_EQ(take(), Calls{"A:began:0"});
    EXPECT_EQ(removed->getReferenceCount(), 1u); // ours alone: the dispatcher let go once
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isRegistered());
    EXPECT_EQ(late->getReferenceCount(), 2u); // the pool's and the dispatcher's, taken once

    send(Code::BEGAN, {1});
    // On the next touch, "late" has joined and B is gone. The all-at-once C hears touch 1 because
    // no one swallowed it.
    EXPECT_EQ(take(), (Calls{"A:began:1", "late:began:1", "C:began:1"}));
    removed->release();
}

} // namespace
} // namespace ember
