/*
 * Declares the keyboard event: a platform key code carried unchanged, plus whether the key was
 * pressed or released.
 */
#pragma once

#include "ember/foundation/events/Event.h"

#include <cstdint>

namespace ember {

class EventKeyboard : public Event {
public:
    // The platform's key number, passed through unchanged.
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);
    ~EventKeyboard() override;

    KeyCode getKeyCode() const { return keyCode_; }
    bool isPressed() const { return isPressed_; }

private:
    KeyCode keyCode_;
    // True for a press, false for a release; the keyboard listener routes on this.
    bool isPressed_;
};

} // namespace ember
