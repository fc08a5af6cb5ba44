/*
 * Drives the scheduler's timers. Timer::update advances a clock by the scaled delta and decides
 * when to fire. TimerTargetSelector supplies the firing, a member-function call on its target, and
 * the cancel, which hands this exact timer back to the scheduler. setupTimerWithInterval must run
 * before the first update, and that update only arms the clock.
 */
#include "ember/foundation/scheduler/Timer.h"

#include "ember/foundation/scheduler/Scheduler.h"

namespace ember {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    elapsed_ = -1.0f;
    interval_ = seconds;
    delay_ = delay;
    delayPending_ = delay_ > 0.0f;
    repeatCount_ = repeat;
    repeatsForever_ = repeat == REPEAT_FOREVER;
    firings_ = 0;
    finishing_ = false;
}

void Timer::update(float delta) {
    // The -1 set by setup marks an unarmed timer. The first update starts the clock at 0 and
    // ignores that update's delta.
    if (elapsed_ == -1.0f) {
        elapsed_ = 0.0f;
        firings_ = 0;
        return;
    }

    elapsed_ += delta;

    if (repeatsForever_ && !delayPending_) {
        if (elapsed_ >= interval_) {
            trigger();
            // The forever path resets to 0, so any time past the interval is dropped rather than
            // carried over.
            elapsed_ = 0.0f;
        }
        return;
    }

    // Every firing below counts, so the one that reaches the repeat count is the last.
    const bool due = delayPending_ ? elapsed_ >= delay_ : elapsed_ >= interval_;
    if (!due) return;
    // Example with repeat 2: firings happen with firings_ at 0, 1 and 2. Only the third sees
    // finishing_ true, and afterwards firings_ is 3 > 2, so it cancels.
    finishing_ = !repeatsForever_ && firings_ >= repeatCount_;
    trigger();
    if (delayPending_) {
        elapsed_ -= delay_; // the delay's excess counts toward the first interval
        delayPending_ = false;
    } else {
        elapsed_ = 0.0f;
    }
    ++firings_;

    if (!repeatsForever_ && firings_ > repeatCount_) cancel();
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    scheduler_ = scheduler;
    target_ = target;
    selector_ = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    if (target_ && selector_) (target_->*selector_)(elapsed_);
}

void TimerTargetSelector::cancel() {
    if (scheduler_) scheduler_->unscheduleTimer(target_, this);
}

} // namespace ember
