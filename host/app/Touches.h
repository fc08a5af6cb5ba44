#pragma once

#include "host/app/GLSurface.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace host {

// One finger as the platform view receives it: a stable identity from began
// to ended or cancelled, and a position in view points, origin top-left.
struct Touch {
    intptr_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The platform view's side of touch delivery.
class TouchReceiver {
public:
    virtual ~TouchReceiver() = default;
    virtual void touchesBegan(const Touch* touches, int count) = 0;
    virtual void touchesMoved(const Touch* touches, int count) = 0;
    virtual void touchesEnded(const Touch* touches, int count) = 0;
    virtual void touchesCancelled(const Touch* touches, int count) = 0;
};

// Pointer events waiting for the run loop. The window and scripted or test
// input all enter here, so they take the same path. Thread-safe.
class InputQueue {
public:
    void push(const InputEvent& event);
    void drainInto(std::vector<InputEvent>& events);

private:
    std::mutex mutex_;
    std::vector<InputEvent> events_;
};

// Turns one pointer into one finger: each press is a new touch.
class TouchTracker {
public:
    // Not owned; null drops touches.
    void setReceiver(TouchReceiver* receiver) { receiver_ = receiver; }
    void handle(const InputEvent& event);
    bool isPressed() const { return pressed_; }

private:
    TouchReceiver* receiver_ = nullptr;
    intptr_t nextId_ = 1;
    Touch current_;
    bool pressed_ = false;
};

} // namespace host
