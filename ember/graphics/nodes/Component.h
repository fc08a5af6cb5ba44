#pragma once

#include "ember/foundation/base/Ref.h"

#include <string>

namespace ember {

class Node;

// A named behaviour attached to a node through its ComponentContainer.
// The hooks do nothing here; subclasses override them. A component is
// entered when it is added and exited when it is removed, whatever the
// state of its owner, and updated in the frames in which the owner's own
// per-frame update runs.
class Component : public Ref {
public:
    // Autoreleased; null when initialisation fails.
    static Component* create();

    ~Component() override;

    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    // dt in seconds.
    virtual void update(float dt);
    // Nothing is stored here; true.
    virtual bool serialize(void* data);
    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }

    // The key under which the container stores the component; change it only
    // while the component is not in a container.
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    // The owner is not retained: the container sets and clears it.
    Node* getOwner() const { return owner_; }
    void setOwner(Node* owner) { owner_ = owner; }

protected:
    Component();

    Node* owner_ = nullptr;
    std::string name_;
    bool enabled_ = true;
    int scriptType_ = 0;
};

} // namespace ember
