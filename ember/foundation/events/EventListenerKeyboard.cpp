/*
 * Creates keyboard listeners with no callbacks. The caller then assigns onKeyPressed and/or
 * onKeyReleased, which the forwarder installed by init reads on each event.
 */
#include "ember/foundation/events/EventListenerKeyboard.h"

#include <new>

namespace ember {

EventListenerKeyboard* EventListenerKeyboard::create() {
    return initAndAutorelease(new (std::nothrow) EventListenerKeyboard(), &EventListenerKeyboard::init);
}

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    // A press goes only to onKeyPressed and a release only to onKeyReleased.
    auto forward = [this](Event* event) {
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        if (keyEvent->isPressed()) {
            if (onKeyPressed) onKeyPressed(keyEvent->getKeyCode(), event);
        } else if (onKeyReleased) {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(forward, Type::KEYBOARD, LISTENER_ID);
}

bool EventListenerKeyboard::checkAvailable() const {
    // At least one of the two callbacks must be set, or the listener counts as unavailable.
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    // create gives a fresh, unregistered, paused listener, and only the callbacks are copied onto
    // it; a null from a failed creation is passed on.
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

} // namespace ember
