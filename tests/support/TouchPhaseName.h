#pragma once

#include "ember/foundation/events/EventTouch.h"

namespace ember::test {

// "began", "moved", "ended" or "cancelled", for readable call logs.
inline const char* touchPhaseName(EventTouch::EventCode code) {
    switch (code) {
    case EventTouch::EventCode::BEGAN:
        return "began";
    case EventTouch::EventCode::MOVED:
        return "moved";
    case EventTouch::EventCode::ENDED:
        return "ended";
    case EventTouch::EventCode::CANCELLED:
        return "cancelled";
    }
    return "?";
}

} // namespace ember::test
