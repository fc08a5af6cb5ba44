/*
 * Constructs an event of a fixed type, not stopped and with no current target.
 */
#include "ember/foundation/events/Event.h"

namespace ember {

Event::Event(Type type) : type_(type) {}

Event::~Event() = default;

} // namespace ember
