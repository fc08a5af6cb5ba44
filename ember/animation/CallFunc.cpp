/*
 * Wraps a std::function as an instant action: update forwards to execute, which calls it; clone
 * and reverse both create a fresh action holding the same callback.
 */
#include "ember/animation/CallFunc.h"

#include <new>

namespace ember {

CallFunc* CallFunc::create(const std::function<void()>& callback) {
    auto* action = new (std::nothrow) CallFunc();
    if (!action) return nullptr;
    action->callback_ = callback;
    action->autorelease();
    return action;
}

void CallFunc::execute() {
    if (callback_) callback_();
}

void CallFunc::update(float) {
    execute();
}

CallFunc* CallFunc::clone() const {
    return create(callback_);
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

} // namespace ember
