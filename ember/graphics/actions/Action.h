#pragma once

#include "ember/foundation/base/Ref.h"

#include <string>

namespace ember {

class Node;

// A timed change of one node. The action manager retains a running action,
// starts it on its target, steps it once per frame and stops and releases it
// when it is done. Neither target pointer is retained: the manager's entry
// keeps the node alive while the action runs.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    // "<Action | Tag = %d" with the tag. Every action shares this text.
    virtual std::string description() const;
    // Autoreleased copies; null from the bases and from classes without one.
    // A null action must not be run.
    Action* clone() const override;
    virtual Action* reverse() const;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    // Clears the target; the start target stays, so the manager can still
    // find the action's entry.
    virtual void stop();
    // dt in seconds since the previous frame.
    virtual void step(float dt);
    // progress from 0 to 1.
    virtual void update(float progress);

    Node* getTarget() const { return target_; }
    void setTarget(Node* target) { target_ = target; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setOriginalTarget(Node* target) { originalTarget_ = target; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

    Node* originalTarget_ = nullptr;
    Node* target_ = nullptr;
    int tag_ = INVALID_TAG;
};

// An action with a duration in seconds (0 until an initialiser sets it).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Anything that is no length of time (negative, NaN, infinite) is taken
    // as the shortest: 0 here, FLT_EPSILON for interval actions. NaN and
    // infinity say so in the log.
    virtual void setDuration(float seconds);

    FiniteTimeAction* clone() const override;
    FiniteTimeAction* reverse() const override;

protected:
    FiniteTimeAction() = default;

    float duration_ = 0.0f;
};

} // namespace ember
