/*
 * A do-nothing finite action: step and update are empty; clone and reverse return a fresh
 * autoreleased instance, or null when allocation fails.
 */
#include "ember/animation/ExtraAction.h"

#include <new>

namespace ember {

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    if (action) action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const {
    return create();
}

ExtraAction* ExtraAction::reverse() const {
    return create();
}

void ExtraAction::step(float) {}

void ExtraAction::update(float) {}

} // namespace ember
