#include "ember/animation/ActionComposition.h"

#include "ember/animation/DelayTime.h"
#include "ember/animation/ExtraAction.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/math/Longest.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ember {

namespace {

// The left fold of make over the list, shared by Sequence and Spawn.
template <typename Composite>
Composite* foldActions(const std::vector<FiniteTimeAction*>& actions, const char* kind) {
    if (actions.empty()) return nullptr;
    for (FiniteTimeAction* action : actions) {
        if (!action) {
            log("%s: refused a list with a null action", kind);
            return nullptr;
        }
    }
    if (actions.size() == 1) return Composite::createWithTwoActions(actions[0], ExtraAction::create());
    FiniteTimeAction* folded = actions[0];
    for (size_t i = 1; i < actions.size() && folded; ++i)
        folded = Composite::createWithTwoActions(folded, actions[i]);
    return static_cast<Composite*>(folded);
}

} // namespace

// ---- Sequence ------------------------------------------------------------

Sequence* Sequence::createWithVariableList(const std::vector<FiniteTimeAction*>& actions) {
    return foldActions<Sequence>(actions, "Sequence");
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        log("Sequence: refused a null action");
        return nullptr;
    }
    return initAndAutorelease(new (std::nothrow) Sequence(), &Sequence::initWithTwoActions, first, second);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    initWithDuration(capAtLongest(static_cast<double>(first->getDuration()) + second->getDuration()));
    first->retain();
    second->retain();
    actions_[0] = first;
    actions_[1] = second;
    return true;
}

Sequence::~Sequence() {
    safeRelease(actions_[0]);
    safeRelease(actions_[1]);
}

Sequence* Sequence::clone() const {
    Sequence* copy = createWithTwoActions(actions_[0]->clone(), actions_[1]->clone());
    if (copy) copy->setDuration(duration_);
    return copy;
}

Sequence* Sequence::reverse() const {
    Sequence* reversed = createWithTwoActions(actions_[1]->reverse(), actions_[0]->reverse());
    if (reversed) reversed->setDuration(duration_);
    return reversed;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // From the parts' own lengths: the duration may have been set to any
    // length after making, and the parts share it as they share their sum,
    // so the first always ends where the second begins. A sum past the
    // largest float is held at FLT_MAX as the duration is, and the first
    // part then keeps its own pace.
    const double first = actions_[0]->getDuration();
    const double parts = capAtLongest(first + actions_[1]->getDuration());
    split_ = parts > 0.0 ? static_cast<float>(std::clamp(first / parts, 0.0, 1.0)) : 0.0f;
    last_ = -1;
    ++starts_;
}

void Sequence::stop() {
    if (last_ != -1) actions_[last_]->stop();
    ActionInterval::stop();
}

void Sequence::update(float progress) {
    // A part's callback may start this sequence again; from then on the new
    // pass owns last_, and writing the old pass's state over it would run
    // the finished part once more at the new pass's first step.
    const uint32_t pass = starts_;
    int found = 0;
    float partProgress = 0.0f;

    if (progress < split_) {
        found = 0;
        partProgress = split_ != 0.0f ? progress / split_ : 1.0f;
        if (last_ == 1) {
            // Running backwards into the first action.
            actions_[1]->update(0.0f);
            if (starts_ != pass) return;
            actions_[1]->stop();
        }
    } else {
        found = 1;
        partProgress = split_ == 1.0f ? 1.0f : (progress - split_) / (1.0f - split_);
        if (last_ == -1) {
            // The first action was skipped over entirely by a long step.
            actions_[0]->startWithTarget(target_);
            actions_[0]->update(1.0f);
            if (starts_ != pass) return;
            actions_[0]->stop();
        } else if (last_ == 0) {
            actions_[0]->update(1.0f);
            if (starts_ != pass) return;
            actions_[0]->stop();
        }
    }

    FiniteTimeAction* action = actions_[found];
    if (found == last_ && action->isDone()) return;
    if (found != last_) action->startWithTarget(target_);
    action->update(partProgress);
    if (starts_ != pass) return;
    last_ = found;
}

// ---- Spawn ---------------------------------------------------------------

Spawn* Spawn::createWithVariableList(const std::vector<FiniteTimeAction*>& actions) {
    return foldActions<Spawn>(actions, "Spawn");
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        log("Spawn: refused a null action");
        return nullptr;
    }
    return initAndAutorelease(new (std::nothrow) Spawn(), &Spawn::initWithTwoActions, one, two);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    initWithDuration(std::max(d1, d2));
    // Pad the shorter part so both end together.
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    if (!one || !two) return false;
    one->retain();
    two->retain();
    one_ = one;
    two_ = two;
    return true;
}

Spawn::~Spawn() {
    safeRelease(one_);
    safeRelease(two_);
}

Spawn* Spawn::clone() const {
    return createWithTwoActions(one_->clone(), two_->clone());
}

Spawn* Spawn::reverse() const {
    return createWithTwoActions(one_->reverse(), two_->reverse());
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    one_->startWithTarget(target);
    two_->startWithTarget(target);
}

void Spawn::stop() {
    one_->stop();
    two_->stop();
    ActionInterval::stop();
}

void Spawn::update(float progress) {
    one_->update(progress);
    two_->update(progress);
}

// ---- RepeatForever -------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: refused a null action");
        return nullptr;
    }
    auto* repeat = new (std::nothrow) RepeatForever();
    if (!repeat) return nullptr;
    // The duration stays 0: this action has no end.
    action->retain();
    repeat->innerAction_ = action;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    safeRelease(innerAction_);
}

RepeatForever* RepeatForever::clone() const {
    return create(innerAction_->clone());
}

RepeatForever* RepeatForever::reverse() const {
    return create(innerAction_->reverse());
}

bool RepeatForever::isDone() const {
    return false;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    innerAction_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    innerAction_->step(dt);
    if (!innerAction_->isDone()) return;
    float duration = innerAction_->getDuration();
    float overshoot = innerAction_->getElapsed() - duration;
    if (overshoot > duration) overshoot = std::fmod(overshoot, duration);
    innerAction_->startWithTarget(target_);
    // The first step after a start does not count its delta.
    innerAction_->step(0.0f);
    innerAction_->step(overshoot);
}

void RepeatForever::update(float) {}

} // namespace ember
