/*
 * Builds touch events whose list reserves room for MAX_TOUCHES (15) touches up front; setTouches
 * replaces the list and addTouch appends to it.
 */
#include "ember/foundation/events/EventTouch.h"

namespace ember {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    touches_.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

void EventTouch::setTouches(const std::vector<Touch*>& touches) {
    touches_ = touches;
}

void EventTouch::addTouch(Touch* touch) {
    touches_.push_back(touch);
}

} // namespace ember
