#pragma once

#include "ember/graphics/actions/Action.h"

namespace ember {

// An action that happens at once: its first step applies progress 1 and it is
// always done, so the manager removes it in that same step.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override;
    void step(float dt) override;

    ActionInstant* clone() const override;
    ActionInstant* reverse() const override;

protected:
    ActionInstant() = default;
};

} // namespace ember
