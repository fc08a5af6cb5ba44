/*
 * Creates listeners for named custom events. The event name becomes the listener ID, and the base
 * is given a forwarder that casts each event to EventCustom and calls the public callback, read at
 * call time.
 */
#include "ember/foundation/events/EventListenerCustom.h"

#include "ember/foundation/events/EventCustom.h"

#include <new>

namespace ember {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    return initAndAutorelease(new (std::nothrow) EventListenerCustom(), &EventListenerCustom::init, eventName,
                              callback);
}

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& listenerID,
                               const std::function<void(EventCustom*)>& callback) {
    onCustomEvent = callback;
    auto forward = [this](Event* event) {
        if (onCustomEvent) onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(forward, Type::CUSTOM, listenerID);
}

bool EventListenerCustom::checkAvailable() const {
    // Requires both the base forwarder and a callback, so a listener created with an empty
    // function is refused.
    return EventListener::checkAvailable() && onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone() const {
    return create(getListenerID(), onCustomEvent);
}

} // namespace ember
