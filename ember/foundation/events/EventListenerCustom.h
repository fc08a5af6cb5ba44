#pragma once

#include "ember/foundation/events/EventListener.h"

#include <functional>
#include <string>

namespace ember {

class EventCustom;

// Listens to the custom events of one name; the name is its listener ID.
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    ~EventListenerCustom() override;

    bool checkAvailable() const override;
    EventListenerCustom* clone() const override;

    std::function<void(EventCustom*)> onCustomEvent;

protected:
    EventListenerCustom() = default;
    bool init(const ListenerID& listenerID, const std::function<void(EventCustom*)>& callback);
};

} // namespace ember
