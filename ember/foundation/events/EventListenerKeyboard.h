/*
 * Declares the keyboard listener: it is created empty, then given a press and/or release callback,
 * and every instance uses one fixed listener ID.
 */
#pragma once

#include "ember/foundation/events/EventKeyboard.h"
#include "ember/foundation/events/EventListener.h"

#include <functional>

namespace ember {

class EventListenerKeyboard : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__em_keyboard";

    static EventListenerKeyboard* create();

    ~EventListenerKeyboard() override;

    bool checkAvailable() const override;
    EventListenerKeyboard* clone() const override;

    // Receives the key code of presses only; releases go to onKeyReleased.
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() = default;
    bool init();
};

} // namespace ember
