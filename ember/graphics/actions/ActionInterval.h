#pragma once

#include "ember/graphics/actions/Action.h"

namespace ember {

// An action spread over its duration: each step turns the elapsed time into
// a progress from 0 to 1. The step right after a start does not count its
// delta, so a fresh action always shows progress 0 first.
class ActionInterval : public FiniteTimeAction {
public:
    float getElapsed() const { return elapsed_; }
    // As the base's, with FLT_EPSILON as the shortest: the action still
    // takes two steps (progress 0, then 1). Elapsed time is kept.
    void setDuration(float seconds) override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;

protected:
    ActionInterval() = default;

    // setDuration, and a fresh start: elapsed 0, first tick due. Always true.
    bool initWithDuration(float seconds);

    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

} // namespace ember
