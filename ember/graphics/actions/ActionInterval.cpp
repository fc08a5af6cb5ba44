#include "ember/graphics/actions/ActionInterval.h"

#include "ember/foundation/debug/Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ember {

bool ActionInterval::initWithDuration(float seconds) {
    // Anything that is no length of time takes the shortest one: the action
    // still shows progress 0 and then 1 and ends. A negative time would end
    // at progress 0 and a NaN or infinite one never, keeping the node alive.
    if (!std::isfinite(seconds)) {
        log("ActionInterval: a duration of %g s taken as the shortest", static_cast<double>(seconds));
        seconds = 0.0f;
    }
    duration_ = seconds > 0.0f ? seconds : FLT_EPSILON;
    elapsed_ = 0.0f;
    firstTick_ = true;
    return true;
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
