/*
 * Creates the two kinds of touch listener. Neither gives the base a general callback, so the base
 * forwarder stays empty and each kind judges availability by its own phase callbacks. Clones copy
 * those callbacks onto a freshly created listener.
 */
#include "ember/foundation/events/EventListenerTouch.h"

#include <new>

namespace ember {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return initAndAutorelease(new (std::nothrow) EventListenerTouchOneByOne(),
                              &EventListenerTouchOneByOne::init);
}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

bool EventListenerTouchOneByOne::init() {
    return EventListener::init(nullptr, Type::TOUCH_ONE_BY_ONE, LISTENER_ID);
}

bool EventListenerTouchOneByOne::checkAvailable() const {
    // Only onTouchBegan is required, since its answer decides whether the touch is claimed; the
    // other phases may stay empty.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The clone also takes the currently claimed touches and the swallow flag, so it starts with
    // the same claims.
    copy->claimedTouches_ = claimedTouches_;
    copy->swallowTouches_ = swallowTouches_;
    return copy;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return initAndAutorelease(new (std::nothrow) EventListenerTouchAllAtOnce(),
                              &EventListenerTouchAllAtOnce::init);
}

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(nullptr, Type::TOUCH_ALL_AT_ONCE, LISTENER_ID);
}

bool EventListenerTouchAllAtOnce::checkAvailable() const {
    // Any one of the four phase callbacks is enough.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

} // namespace ember
