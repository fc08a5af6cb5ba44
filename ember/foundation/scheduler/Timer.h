#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>

namespace ember {

class Scheduler;

// A member function of a Ref taking the seconds since its timer was armed or
// last fired.
using SEL_SCHEDULE = void (Ref::*)(float);

#define schedule_selector(_SELECTOR) static_cast<ember::SEL_SCHEDULE>(&_SELECTOR)

// Repeat count meaning "never stop" (-2 when read as signed; stored values rely on it).
constexpr unsigned int REPEAT_FOREVER = 4294967294u;

// A repeating or delayed callback driven by Scheduler::update. The first update
// only arms the clock; a timer fires at most once per update. With repeat r it
// fires r + 1 times in all (a delayed firing counts as one), then cancels itself.
class Timer : public Ref {
public:
    ~Timer() override = default;

    // Arms nothing yet: the clock starts at the first update.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    // delta in seconds, already scaled by the scheduler.
    void update(float delta);

    // Calls the user's function with the current elapsed time.
    virtual void trigger() = 0;
    // Removes this timer from its scheduler after its last firing.
    virtual void cancel() = 0;

    float getInterval() const { return interval_; }
    void setInterval(float seconds) { interval_ = seconds; }
    unsigned int getRepeatCount() const { return repeatCount_; }
    float getDelay() const { return delay_; }
    bool isRepeatsForever() const { return repeatsForever_; }
    // Seconds since arming or the previous firing; -1 before the first update.
    float getElapsed() const { return elapsed_; }
    // True while the callback of the last firing runs: the timer is as good as
    // gone, so a re-schedule from that callback makes a fresh timer.
    bool isFinishing() const { return finishing_; }

protected:
    Timer() = default;

    Scheduler* scheduler_ = nullptr; // not retained; the scheduler owns the timer
    float elapsed_ = -1.0f;
    bool repeatsForever_ = false;
    bool delayPending_ = false;
    bool finishing_ = false;
    uint32_t firings_ = 0;
    uint32_t repeatCount_ = 0;
    float delay_ = 0.0f;
    float interval_ = 0.0f;
};

// Calls a member function of a target. The target is not retained: a node
// unschedules itself on cleanup and destruction.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return selector_; }
    Ref* getTarget() const { return target_; }

    void trigger() override;
    // Removes exactly this timer, never another one scheduled since under the
    // same selector; nothing if it is already gone.
    void cancel() override;

private:
    Ref* target_ = nullptr;
    SEL_SCHEDULE selector_ = nullptr;
};

} // namespace ember
