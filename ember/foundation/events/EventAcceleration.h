#pragma once

#include "ember/foundation/events/Event.h"

namespace ember {

// One accelerometer sample, in g along each device axis.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    ~Acceleration() override;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0; // seconds
};

class EventAcceleration : public Event {
public:
    // Copies the sample; the event does not keep the caller's object.
    explicit EventAcceleration(const Acceleration& sample);
    ~EventAcceleration() override;

    const Acceleration& getAcceleration() const { return acceleration_; }

private:
    friend class EventListenerAcceleration;
    Acceleration acceleration_;
};

} // namespace ember
