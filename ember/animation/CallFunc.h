#pragma once

#include "ember/graphics/actions/ActionInstant.h"

#include <functional>

namespace ember {

// Runs a callback once, in the step it is reached. An empty callback does
// nothing.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& callback);

    // Calls the callback; the action's update forwards here.
    virtual void execute();
    void update(float progress) override;

    CallFunc* clone() const override;
    // A copy: calling back has no opposite.
    CallFunc* reverse() const override;

protected:
    CallFunc() = default;

    std::function<void()> callback_;
};

} // namespace ember
