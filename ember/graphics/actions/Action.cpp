#include "ember/graphics/actions/Action.h"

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

FiniteTimeAction* FiniteTimeAction::clone() const {
    return nullptr;
}

FiniteTimeAction* FiniteTimeAction::reverse() const {
    return nullptr;
}

} // namespace ember
