#pragma once

#include "ember/foundation/base/Map.h"

#include <string>
#include <vector>

namespace ember {

class Component;
class Node;

// The components of one node, by name. Not reference counted: the node owns
// the container and deletes it. The map is made on the first add and retains
// the components.
class ComponentContainer {
public:
    // owner is not retained; it outlives the container.
    explicit ComponentContainer(Node* owner);
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // Null when absent.
    virtual Component* get(const std::string& name) const;
    // Sets the owner, stores and enters the component. False for a null
    // component or a name already taken (the map is then unchanged). Does not
    // schedule the owner's update.
    virtual bool add(Component* component);
    // Exits the component, clears its owner and releases it. False without a
    // map or when the name is absent.
    virtual bool remove(const std::string& name);
    // As above for a component in the map. False without a map; true when the
    // component is absent but a map exists.
    virtual bool remove(Component* component);
    // Exits every component, drops the map and unschedules the owner's update.
    virtual void removeAll();
    // Updates every component, enabled or not; dt in seconds.
    virtual void visit(float dt);

    bool isEmpty() const;

private:
    using ComponentMap = Map<std::string, Component*>;

    void detach(Component* component);

    ComponentMap* components_ = nullptr;
    Node* owner_;
    std::vector<Component*> scratch_; // storage reused by visit
};

} // namespace ember
