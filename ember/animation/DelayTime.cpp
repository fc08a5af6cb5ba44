#include "ember/animation/DelayTime.h"

#include <new>

namespace ember {

DelayTime* DelayTime::create(float seconds) {
    auto* action = new (std::nothrow) DelayTime();
    if (!action) return nullptr;
    action->initWithDuration(seconds);
    action->autorelease();
    return action;
}

void DelayTime::update(float) {}

DelayTime* DelayTime::clone() const {
    return create(duration_);
}

DelayTime* DelayTime::reverse() const {
    return create(duration_);
}

} // namespace ember
