#include "ember/graphics/nodes/ComponentContainer.h"

#include "ember/graphics/nodes/Component.h"
#include "ember/graphics/nodes/Node.h"

#include <new>
#include <utility>

namespace ember {

ComponentContainer::ComponentContainer(Node* owner) : owner_(owner) {}

ComponentContainer::~ComponentContainer() {
    delete components_;
}

Component* ComponentContainer::get(const std::string& name) const {
    return components_ ? components_->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (!component) return false;
    if (!components_) {
        components_ = new (std::nothrow) ComponentMap();
        if (!components_) return false;
        components_->max_load_factor(1.0f);
    }
    if (components_->contains(component->getName())) return false;
    component->setOwner(owner_);
    components_->insert(component->getName(), component);
    component->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    if (!components_) return false;
    Component* component = components_->at(name);
    if (!component) return false;
    detach(component);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!components_) return false;
    if (component && components_->at(component->getName()) == component) detach(component);
    return true;
}

void ComponentContainer::detach(Component* component) {
    // Held across onExit, which may remove it (or others) itself.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    if (components_ && components_->at(component->getName()) == component)
        components_->erase(component->getName());
    component->release();
}

void ComponentContainer::removeAll() {
    if (!components_) return;
    // Taken out first, so an onExit that adds or removes components cannot
    // disturb the walk.
    ComponentMap* leaving = components_;
    components_ = nullptr;
    for (auto& entry : *leaving) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    delete leaving;
    owner_->unscheduleUpdate();
}

void ComponentContainer::visit(float dt) {
    if (!components_) return;
    // An update may remove components, or all of them: walk a retaining
    // snapshot and skip those that have left meanwhile. The snapshot's
    // storage is kept between frames; a nested visit gets a fresh one.
    std::vector<Component*> snapshot = std::move(scratch_);
    snapshot.clear();
    for (auto& entry : *components_) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    // The owner holds this container: keep both alive across the updates.
    Node* owner = owner_;
    owner->retain();
    for (Component* component : snapshot) {
        if (components_ && components_->at(component->getName()) == component) component->update(dt);
    }
    for (Component* component : snapshot)
        component->release();
    snapshot.clear();
    scratch_ = std::move(snapshot);
    owner->release();
}

bool ComponentContainer::isEmpty() const {
    return !components_ || components_->empty();
}

} // namespace ember
