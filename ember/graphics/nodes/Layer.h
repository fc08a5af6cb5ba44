#pragma once

#include "ember/foundation/events/EventKeyboard.h"
#include "ember/graphics/nodes/Node.h"

#include <string>
#include <vector>

namespace ember {

class Acceleration;
class Event;
class EventListener;
class Touch;

// A full-window node that can own a touch, keyboard or accelerometer
// listener bound to its own virtual handlers, so subclasses receive the
// events by overriding them. Listeners exist only while enabled; they are
// registered with scene-graph priority for this layer and retained by it.
class Layer : public Node {
public:
    enum TouchMode : int { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    // A layer as large as the director's window. Autoreleased; null when
    // initialisation fails.
    static Layer* create();

    ~Layer() override;

    bool init() override;
    // "<Layer | Tag = %d>" with the tag.
    std::string getDescription() const override;

    // Kept for old subclasses; nothing calls them.
    virtual bool legacyTouchBegan(Touch* touch, Event* event);
    virtual void legacyTouchMoved(Touch* touch, Event* event);
    virtual void legacyTouchEnded(Touch* touch, Event* event);
    virtual void legacyTouchCancelled(Touch* touch, Event* event);
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // One touch at a time; answering true claims the touch (always, here).
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // All touches at once.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // A change while touches are enabled rebuilds the listener.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return touchMode_; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return swallowsTouches_; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() const { return touchEnabled_; }

    virtual bool isAccelerometerEnabled() const { return accelerometerEnabled_; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Seconds between samples, handed to the device's sensor only while the
    // accelerometer is enabled and the layer is running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    // The keyboard under its older name.
    virtual bool isKeypadEnabled() const { return keyboardEnabled_; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    EventListener* getTouchListener() const { return touchListener_; }
    EventListener* getKeyboardListener() const { return keyboardListener_; }
    EventListener* getAccelerationListener() const { return accelerationListener_; }

protected:
    Layer();

    void removeListener(EventListener*& listener);

    bool touchEnabled_ = false;
    bool accelerometerEnabled_ = false;
    bool keyboardEnabled_ = false;
    EventListener* touchListener_ = nullptr;        // retained while registered
    EventListener* keyboardListener_ = nullptr;     // retained while registered
    EventListener* accelerationListener_ = nullptr; // retained while registered
    int touchMode_ = ALL_AT_ONCE;
    bool swallowsTouches_ = true;
};

} // namespace ember
