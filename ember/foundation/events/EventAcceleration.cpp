/*
 * Builds an acceleration event by copying the caller's sample, field by field, into the event's
 * own member, which listeners then receive.
 */
#include "ember/foundation/events/EventAcceleration.h"

namespace ember {

Acceleration::~Acceleration() = default;

EventAcceleration::EventAcceleration(const Acceleration& sample) : Event(Type::ACCELERATION) {
    acceleration_.x = sample.x;
    acceleration_.y = sample.y;
    acceleration_.z = sample.z;
    acceleration_.timestamp = sample.timestamp;
}

EventAcceleration::~EventAcceleration() = default;

} // namespace ember
