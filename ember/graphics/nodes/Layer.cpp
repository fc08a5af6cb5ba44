/*
 * Creates, retains and registers a layer's touch, keyboard and accelerometer listeners when each
 * input is enabled, and drops them through removeListener when it is disabled. Each listener's
 * callbacks capture the layer and call its virtual handlers, which do nothing here, so subclasses
 * receive events by overriding them. Touch mode and swallowing are fixed when the touch listener
 * is made, so changing either while touches are enabled rebuilds the listener. Listeners are made
 * only when an event dispatcher is present.
 */
#include "ember/graphics/nodes/Layer.h"

#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/events/Accelerometer.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerAcceleration.h"
#include "ember/foundation/events/EventListenerKeyboard.h"
#include "ember/foundation/events/EventListenerTouch.h"

#include <cstdio>
#include <new>

namespace ember {

Layer* Layer::create() {
    return initAndAutorelease(new (std::nothrow) Layer(), &Layer::init);
}

Layer::Layer() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(Vec2::ANCHOR_CENTRE);
}

Layer::~Layer() {
    // The node's destruction unregisters them; only our references remain.
    safeRelease(touchListener_);
    safeRelease(keyboardListener_);
    safeRelease(accelerationListener_);
}

bool Layer::init() {
    // Without a current frame the content size is left as it was, and init still succeeds.
    if (const FrameContext* frame = FrameContext::current()) setContentSize(frame->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    // snprintf truncates to 47 characters and terminates the text, so a long tag cannot overrun
    // the array.
    char text[48];
    std::snprintf(text, sizeof(text), "<Layer | Tag = %d>", tag_);
    return text;
}

void Layer::removeListener(EventListener*& listener) {
    if (!listener) return;
    // Without a dispatcher there is nothing to unregister from; the reference is released either
    // way.
    if (eventDispatcher_) eventDispatcher_->removeEventListener(listener);
    safeRelease(listener);
}

// Touches

void Layer::setTouchEnabled(bool enabled) {
    // The flag is recorded before the checks below, so it reads true even when no dispatcher or
    // listener lets the layer receive touches.
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    if (!enabled) {
        removeListener(touchListener_);
        return;
    }
    // An existing listener is kept; without a dispatcher nothing is registered.
    if (touchListener_ || !eventDispatcher_) return;
    // Any mode other than ONE_BY_ONE builds the all-at-once listener, and swallowing applies only
    // to one-by-one.
    if (touchMode_ == ONE_BY_ONE) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (!listener) return;
        listener->setSwallowTouches(swallowsTouches_);
        // The lambdas capture only this and dispatch through the virtual handlers, so subclass
        // overrides are reached.
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        safeAssign(touchListener_, static_cast<EventListener*>(listener));
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (!listener) return;
        using Touches = const std::vector<Touch*>&;
        listener->onTouchesBegan = [this](Touches touches, Event* event) { onTouchesBegan(touches, event); };
        listener->onTouchesMoved = [this](Touches touches, Event* event) { onTouchesMoved(touches, event); };
        listener->onTouchesEnded = [this](Touches touches, Event* event) { onTouchesEnded(touches, event); };
        listener->onTouchesCancelled = [this](Touches touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        safeAssign(touchListener_, static_cast<EventListener*>(listener));
    }
    eventDispatcher_->addEventListenerWithSceneGraphPriority(touchListener_, this);
}

void Layer::setTouchMode(int mode) {
    if (touchMode_ == mode) return;
    touchMode_ = mode;
    // Disabling then enabling rebuilds the listener, because the mode is fixed into it when it is
    // made.
    if (touchEnabled_) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (swallowsTouches_ == swallowsTouches) return;
    swallowsTouches_ = swallowsTouches;
    // Rebuilt for the same reason: the swallow setting is copied into the listener only when it is
    // created.
    if (touchEnabled_) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::onTouchBegan(Touch*, Event*) {
    return true;
}
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

bool Layer::legacyTouchBegan(Touch*, Event*) {
    return false;
}
void Layer::legacyTouchMoved(Touch*, Event*) {}
void Layer::legacyTouchEnded(Touch*, Event*) {}
void Layer::legacyTouchCancelled(Touch*, Event*) {}
void Layer::legacyTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesCancelled(const std::vector<Touch*>&, Event*) {}

// Keyboard

void Layer::setKeyboardEnabled(bool enabled) {
    if (keyboardEnabled_ == enabled) return;
    keyboardEnabled_ = enabled;
    // Any current listener goes first, so enabling replaces it and disabling leaves none.
    removeListener(keyboardListener_);
    if (!enabled || !eventDispatcher_) return;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!listener) return;
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    safeAssign(keyboardListener_, static_cast<EventListener*>(listener));
    eventDispatcher_->addEventListenerWithSceneGraphPriority(keyboardListener_, this);
}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

// Accelerometer

void Layer::setAccelerometerEnabled(bool enabled) {
    if (accelerometerEnabled_ == enabled) return;
    accelerometerEnabled_ = enabled;
    // The shared sensor follows this layer's setting whether or not a listener can be made below.
    if (Accelerometer* accelerometer = Accelerometer::installed()) accelerometer->setEnabled(enabled);
    removeListener(accelerationListener_);
    if (!enabled || !eventDispatcher_) return;
    EventListenerAcceleration* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (!listener) return;
    safeAssign(accelerationListener_, static_cast<EventListener*>(listener));
    eventDispatcher_->addEventListenerWithSceneGraphPriority(accelerationListener_, this);
}

void Layer::setAccelerometerInterval(double interval) {
    // Only a layer that is listening may retune the shared sensor.
    if (!accelerometerEnabled_ || !running_) return;
    if (Accelerometer* accelerometer = Accelerometer::installed())
        accelerometer->setInterval(static_cast<float>(interval));
}

void Layer::legacyAccelerate(Acceleration*) {}
void Layer::onAcceleration(Acceleration*, Event*) {}

} // namespace ember
