/*
 * Sets up the base listener: init stores the callback, type and ID, and resets the listener to
 * unregistered, paused and enabled.
 */
#include "ember/foundation/events/EventListener.h"

#include <utility>

namespace ember {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(std::function<void(Event*)> callback, Type type, const ListenerID& listenerID) {
    onEvent_ = std::move(callback);
    type_ = type;
    listenerID_ = listenerID;
    registered_ = false;
    paused_ = true;
    enabled_ = true;
    return true;
}

bool EventListener::checkAvailable() const {
    // Available only when a general callback was given; touch listeners give none and override
    // this.
    return static_cast<bool>(onEvent_);
}

} // namespace ember
