#pragma once

#include "ember/foundation/events/Event.h"

#include <cstdint>
#include <vector>

namespace ember {

class Touch;

// One platform touch call: a phase and the touches it moved. The GL view owns
// the touches; the event only lends them for one dispatch.
class EventTouch : public Event {
public:
    // Most fingers tracked at once; the touch list reserves this much so a
    // call's touches never reallocate it.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return eventCode_; }
    void setEventCode(EventCode code) { eventCode_ = code; }

    const std::vector<Touch*>& getTouches() const { return touches_; }
    void setTouches(const std::vector<Touch*>& touches);
    void addTouch(Touch* touch);

private:
    EventCode eventCode_ = EventCode::BEGAN;
    std::vector<Touch*> touches_; // not retained
};

} // namespace ember
