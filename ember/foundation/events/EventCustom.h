#pragma once

#include "ember/foundation/events/Event.h"

#include <string>

namespace ember {

// A named event; listeners subscribe by the name.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    // Untyped payload owned by the sender; null unless set.
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    const std::string& getEventName() const { return eventName_; }

private:
    void* userData_ = nullptr;
    std::string eventName_;
};

} // namespace ember
