#include "ember/graphics/actions/Action.h"

#include "ember/foundation/debug/Log.h"

#include <cmath>
#include <cstdio>

namespace ember {

std::string Action::description() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", tag_);
    return text;
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    originalTarget_ = target;
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

void FiniteTimeAction::setDuration(float seconds) {
    // A negative time would end an interval action at progress 0, and a NaN
    // or infinite one never, keeping its node alive.
    if (!std::isfinite(seconds)) {
        log("Action: a duration of %g s taken as the shortest", static_cast<double>(seconds));
        seconds = 0.0f;
    }
    duration_ = seconds > 0.0f ? seconds : 0.0f;
}

FiniteTimeAction* FiniteTimeAction::clone() const {
    return nullptr;
}

FiniteTimeAction* FiniteTimeAction::reverse() const {
    return nullptr;
}

} // namespace ember
