/*
 * A default component: create runs init through the shared autorelease helper, every hook does
 * nothing, and both init and serialize report success.
 */
#include "ember/graphics/nodes/Component.h"

#include <new>

namespace ember {

Component* Component::create() {
    return initAndAutorelease(new (std::nothrow) Component(), &Component::init);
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
