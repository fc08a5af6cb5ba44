/*
 * Declares the accelerometer listener: one fixed listener ID, a factory that takes the callback,
 * and a public callback that the forwarder installed by init reads on each event.
 */
#pragma once

#include "ember/foundation/events/EventListener.h"

#include <functional>

namespace ember {

class Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    // Every instance is initialised with this single ID.
    static constexpr const char* LISTENER_ID = "__em_acceleration";

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    ~EventListenerAcceleration() override;

    // Always true: the accelerometer's creators always pass a callback.
    bool checkAvailable() const override;
    EventListenerAcceleration* clone() const override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

protected:
    EventListenerAcceleration() = default;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

} // namespace ember
