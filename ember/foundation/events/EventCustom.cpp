/*
 * Builds a CUSTOM event that keeps its own copy of the name; user data starts null.
 */
#include "ember/foundation/events/EventCustom.h"

namespace ember {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), eventName_(eventName) {}

EventCustom::~EventCustom() = default;

} // namespace ember
