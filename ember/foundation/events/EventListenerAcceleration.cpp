/*
 * Creates accelerometer listeners. init stores the user's callback in a public member and gives
 * the base a forwarder that casts each event to an acceleration event and passes on its sample.
 * The forwarder reads the member when each event arrives, so reassigning onAccelerationEvent after
 * creation takes effect.
 */
#include "ember/foundation/events/EventListenerAcceleration.h"

#include "ember/foundation/events/EventAcceleration.h"

#include <new>

namespace ember {

EventListenerAcceleration*
EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback) {
    return initAndAutorelease(new (std::nothrow) EventListenerAcceleration(),
                              &EventListenerAcceleration::init, callback);
}

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    onAccelerationEvent = callback;
    // The listener counts as available without a callback, so an empty one
    // must be skipped here rather than called.
    auto forward = [this](Event* event) {
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        if (onAccelerationEvent) onAccelerationEvent(&accelerationEvent->acceleration_, event);
    };
    return EventListener::init(forward, Type::ACCELERATION, LISTENER_ID);
}

bool EventListenerAcceleration::checkAvailable() const {
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() const {
    // Made through create, so the copy starts unregistered and paused, with the same callback.
    return create(onAccelerationEvent);
}

} // namespace ember
