#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>

namespace ember {

class Node;

// A short-lived message handed to the event dispatcher. Touch, focus and the
// director's events live on their sender's stack or are reused; none is
// autoreleased.
class Event : public Ref {
public:
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return type_; }

    // Ends the dispatch of this event: no further listener is called.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // The node of the listener being called; null for listeners without a node.
    Node* getCurrentTarget() const { return currentTarget_; }

private:
    friend class EventDispatcher;
    void setCurrentTarget(Node* target) { currentTarget_ = target; }

    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr; // not retained
};

} // namespace ember
