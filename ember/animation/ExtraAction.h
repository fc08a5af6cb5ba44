#pragma once

#include "ember/graphics/actions/Action.h"

namespace ember {

// A filler of no duration that does nothing and is always done. A sequence
// made from a single action pairs it with one of these.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float progress) override;

protected:
    ExtraAction() = default;
};

} // namespace ember
