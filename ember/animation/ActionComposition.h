#pragma once

#include "ember/graphics/actions/ActionInterval.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ember {

namespace detail {

// Gathers the arguments of the variadic factories. A literal nullptr ends
// the list; a null action, or an action after the end, is kept as a null
// entry so the factory refuses the whole list instead of dropping parts.
class ActionList {
public:
    void add(std::nullptr_t) { ended_ = true; }
    void add(FiniteTimeAction* action) { actions_.push_back(ended_ ? nullptr : action); }
    const std::vector<FiniteTimeAction*>& actions() const { return actions_; }

private:
    std::vector<FiniteTimeAction*> actions_;
    bool ended_ = false;
};

template <typename... Parts> std::vector<FiniteTimeAction*> collectActions(Parts... parts) {
    ActionList list;
    (list.add(parts), ...);
    return list.actions();
}

} // namespace detail

// Runs two actions one after the other; longer chains nest. Every part
// starts, reaches progress 1 and stops in order, even when one frame's step
// covers several of them.
class Sequence : public ActionInterval {
public:
    // Sequence::create(a, b, c, nullptr): the left fold ((a, b), c). One
    // action pairs with an ExtraAction. Null for no action, and (logged) for
    // a null part, as a reverse() without an opposite gives.
    template <typename... Parts> static Sequence* create(Parts... parts) {
        return createWithVariableList(detail::collectActions(parts...));
    }
    static Sequence* createWithVariableList(const std::vector<FiniteTimeAction*>& actions);
    // Duration is the sum of both. Null (logged) when either is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    ~Sequence() override;

    // Null when a part has no copy. Lasts as long as this one, as the
    // reverse does, whatever duration it was given.
    Sequence* clone() const override;
    // The reverses in the opposite order; null when a part has none.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;

protected:
    Sequence() = default;

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    // Retained.
    FiniteTimeAction* actions_[2] = {nullptr, nullptr};
    // The first action's share of the duration, within [0, 1]: made at
    // start from the parts' own lengths.
    float split_ = 0.0f;
    // Index of the action that ran last, -1 for none since the start.
    int last_ = -1;
    // Counts starts, so an update can tell that a part restarted it.
    uint32_t starts_ = 0;
};

// Runs two actions side by side; the shorter is padded with a delay so both
// end together.
class Spawn : public ActionInterval {
public:
    // Spawn::create(a, b, c, nullptr), folded as the sequence's.
    template <typename... Parts> static Spawn* create(Parts... parts) {
        return createWithVariableList(detail::collectActions(parts...));
    }
    static Spawn* createWithVariableList(const std::vector<FiniteTimeAction*>& actions);
    // Duration is the longer of both. Null (logged) when either is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    ~Spawn() override;

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;

protected:
    Spawn() = default;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    // Retained.
    FiniteTimeAction* one_ = nullptr;
    FiniteTimeAction* two_ = nullptr;
};

// Repeats an interval action until removed; never done. Time that overruns
// one pass is carried into the next.
class RepeatForever : public ActionInterval {
public:
    // Null (logged) for a null action.
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // The work happens in step(); progress means nothing here.
    void update(float progress) override;
    ActionInterval* getInnerAction() const { return innerAction_; }

protected:
    RepeatForever() = default;

    // Retained.
    ActionInterval* innerAction_ = nullptr;
};

} // namespace ember
