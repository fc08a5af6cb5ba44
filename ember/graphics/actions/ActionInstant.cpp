/*
 * Applies progress 1 in a single step and is always done; clone and reverse give null.
 */
#include "ember/graphics/actions/ActionInstant.h"

namespace ember {

bool ActionInstant::isDone() const {
    return true;
}

void ActionInstant::step(float) {
    update(1.0f);
}

ActionInstant* ActionInstant::clone() const {
    return nullptr;
}

ActionInstant* ActionInstant::reverse() const {
    return nullptr;
}

} // namespace ember
