#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ember {

class Event;
class Node;

// Holds the callbacks for one kind of event. The dispatcher retains a listener
// while it is registered and is the only one to change its registration,
// priority, node and paused state.
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // False when the callbacks needed to handle an event are missing; the
    // dispatcher refuses such a listener.
    virtual bool checkAvailable() const = 0;
    // A fresh, unregistered, paused, autoreleased listener with the same
    // callbacks.
    virtual EventListener* clone() const = 0;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isPaused() const { return paused_; }
    bool isRegistered() const { return registered_; }

    Type getType() const { return type_; }
    const ListenerID& getListenerID() const { return listenerID_; }
    // 0 for listeners ordered by their node's place in the scene graph.
    int getFixedPriority() const { return fixedPriority_; }
    // The node a scene-graph listener is bound to; not retained.
    Node* getAssociatedNode() const { return node_; }

protected:
    EventListener();

    bool init(std::function<void(Event*)> callback, Type type, const ListenerID& listenerID);

    // Called for every event of this listener's ID; touch listeners leave it
    // empty because the dispatcher calls their phase callbacks itself.
    std::function<void(Event*)> onEvent_;

private:
    friend class EventDispatcher;

    void setPaused(bool paused) { paused_ = paused; }
    void setRegistered(bool registered) { registered_ = registered; }
    void setFixedPriority(int priority) { fixedPriority_ = priority; }
    void setAssociatedNode(Node* node) { node_ = node; }

    Type type_ = Type::CUSTOM;
    ListenerID listenerID_;
    bool registered_ = false;
    int fixedPriority_ = 0;
    Node* node_ = nullptr;
    bool paused_ = true;
    bool enabled_ = true;
};

} // namespace ember
