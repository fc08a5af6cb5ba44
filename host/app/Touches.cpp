/*
 * InputQueue gathers pointer events under its mutex, so any thread can push them, and drainInto
 * hands the whole batch over at once. TouchTracker::handle then replays each event as a single
 * finger on the receiver. It keeps one pressed flag and one current Touch between calls, so events
 * must reach it in the order they happened.
 */
#include "host/app/Touches.h"

namespace host {

void InputQueue::push(const InputEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
}

void InputQueue::drainInto(std::vector<InputEvent>& events) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appends to whatever the caller's vector already holds, and empties the queue under the same
    // lock, so no event is lost or delivered twice.
    events.insert(events.end(), events_.begin(), events_.end());
    events_.clear();
}

void TouchTracker::handle(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::Down:
        // A second press without a release: the first finger is gone.
        if (pressed_ && receiver_) receiver_->touchesCancelled(&current_, 1);
        // Ids count up from 1 and never repeat, so a press after a cancel is a new touch.
        current_.id = nextId_++;
        current_.x = event.x;
        current_.y = event.y;
        pressed_ = true;
        if (receiver_) receiver_->touchesBegan(&current_, 1);
        break;
    case InputEvent::Kind::Move:
        // A move, release or cancel with no press behind it is dropped.
        if (!pressed_) return;
        current_.x = event.x;
        current_.y = event.y;
        if (receiver_) receiver_->touchesMoved(&current_, 1);
        break;
    case InputEvent::Kind::Up:
        if (!pressed_) return;
        current_.x = event.x;
        current_.y = event.y;
        pressed_ = false;
        if (receiver_) receiver_->touchesEnded(&current_, 1);
        break;
    case InputEvent::Kind::Cancel:
        if (!pressed_) return;
        // The cancel reports the last known position, not the event's coordinates.
        pressed_ = false;
        if (receiver_) receiver_->touchesCancelled(&current_, 1);
        break;
    }
}

} // namespace host
