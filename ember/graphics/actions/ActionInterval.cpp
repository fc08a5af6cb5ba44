/*
 * Turns frame deltas into clamped progress for interval actions: initialising or starting zeroes
 * the elapsed time and arms the first tick, which step consumes without adding its delta before
 * calling update.
 */
#include "ember/graphics/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>

namespace ember {

bool ActionInterval::initWithDuration(float seconds) {
    setDuration(seconds);
    elapsed_ = 0.0f;
    firstTick_ = true;
    return true;
}

void ActionInterval::setDuration(float seconds) {
    FiniteTimeAction::setDuration(seconds);
    if (duration_ == 0.0f) duration_ = FLT_EPSILON;
}

bool ActionInterval::isDone() const {
    return elapsed_ >= duration_;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0f;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0.0f;
    } else {
        elapsed_ += dt;
    }
    // With a duration of 2 s and 0.5 s elapsed, progress is 0.25; the max guards a duration still
    // at its default 0.
    float progress = elapsed_ / std::max(duration_, FLT_EPSILON);
    // Written so that NaN lands on 0 rather than passing through.
    if (progress > 1.0f) {
        progress = 1.0f;
    } else if (!(progress > 0.0f)) {
        progress = 0.0f;
    }
    update(progress);
}

ActionInterval* ActionInterval::clone() const {
    return nullptr;
}

ActionInterval* ActionInterval::reverse() const {
    return nullptr;
}

} // namespace ember
