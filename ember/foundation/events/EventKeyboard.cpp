/*
 * Builds a KEYBOARD event from a key code and whether the key went down.
 */
#include "ember/foundation/events/EventKeyboard.h"

namespace ember {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), keyCode_(keyCode), isPressed_(isPressed) {}

EventKeyboard::~EventKeyboard() = default;

} // namespace ember
