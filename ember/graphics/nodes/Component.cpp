#include "ember/graphics/nodes/Component.h"

#include <new>

namespace ember {

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

Component::Component() = default;

Component::~Component() = default;

bool Component::init() {
    return true;
}

void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float) {}

bool Component::serialize(void*) {
    return true;
}

} // namespace ember
