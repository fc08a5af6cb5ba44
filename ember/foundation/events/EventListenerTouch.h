#pragma once

#include "ember/foundation/events/EventListener.h"

#include <functional>
#include <vector>

namespace ember {

class Touch;

// Sees each touch on its own. A listener whose onTouchBegan answers true
// claims the touch and then receives its moved, ended and cancelled phases; a
// swallowing claimer hides the touch from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__em_touch_one_by_one";

    static EventListenerTouchOneByOne* create();

    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { swallowTouches_ = needSwallow; }
    bool isSwallowTouches() const { return swallowTouches_; }

    // Touches claimed and not yet ended; not retained.
    const std::vector<Touch*>& getClaimedTouches() const { return claimedTouches_; }

    bool checkAvailable() const override;
    EventListenerTouchOneByOne* clone() const override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne() = default;
    bool init();

private:
    friend class EventDispatcher;

    std::vector<Touch*> claimedTouches_;
    bool swallowTouches_ = false;
};

// Sees, per call, every touch that no one-by-one listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__em_touch_all_at_once";

    static EventListenerTouchAllAtOnce* create();

    ~EventListenerTouchAllAtOnce() override;

    bool checkAvailable() const override;
    EventListenerTouchAllAtOnce* clone() const override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce() = default;
    bool init();
};

} // namespace ember
