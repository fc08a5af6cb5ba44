/*
 * Keeps a list of children, each holding the target, an optional retained Ref and a weak lifetime
 * token, and fans mute and enable changes out to them. Counted children are retained on add and
 * released on removal or when the group is destroyed. Uncounted ones are dropped lazily by
 * pruneDeadChildren once their token expires. forEachChild walks a copy while holding extra
 * references, so a callback may change membership or release the group.
 */
#include "ember/audio/ios/AEAudioInterruptTargetGroup.h"

#include <algorithm>
#include <new>

AEAudioInterruptTargetGroup* AEAudioInterruptTargetGroup::create() {
    return ember::initAndAutorelease(new (std::nothrow) AEAudioInterruptTargetGroup(),
                                     &AEAudioInterruptTargetGroup::init);
}

bool AEAudioInterruptTargetGroup::init() {
    mute_ = false;
    enabled_ = true;
    // Capacity only; more than 32 children still fit.
    children_.reserve(32);
    return true;
}

AEAudioInterruptTargetGroup::~AEAudioInterruptTargetGroup() {
    for (Child& child : children_)
        if (child.counted) child.counted->release();
}

void AEAudioInterruptTargetGroup::addAudioInterruptTarget(AEAudioInterruptProtocol* target) {
    if (target == nullptr) return;
    // Only a target that is also an ember::Ref gets retained; any other target is tracked through
    // its lifetime token alone.
    auto* counted = dynamic_cast<ember::Ref*>(target);
    // Held before the child runs: its setters may release what added it.
    if (counted) counted->retain();
    retain();
    target->setMute(mute_);
    target->setEnabled(enabled_);
    // Pruning on each add keeps expired entries from piling up.
    pruneDeadChildren();
    // There is no duplicate check: a target added twice has two entries and gets each call twice.
    children_.push_back({target, counted, target->lifetimeToken()});
    release();
}

void AEAudioInterruptTargetGroup::removeAudioInterruptTarget(AEAudioInterruptProtocol* target) {
    pruneDeadChildren();
    std::vector<ember::Ref*> released;
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [&](const Child& child) {
                                       if (child.target != target) return false;
                                       if (child.counted) released.push_back(child.counted);
                                       return true;
                                   }),
                    children_.end());
    // After the list is consistent: a release may run a destructor that
    // comes back to this group.
    for (ember::Ref* ref : released)
        ref->release();
}

int AEAudioInterruptTargetGroup::childCount() const {
    // Counts without pruning because the method is const, so entries that expired but were not yet
    // pruned are skipped here.
    return static_cast<int>(std::count_if(children_.begin(), children_.end(),
                                          [](const Child& child) { return !child.lifetime.expired(); }));
}

void AEAudioInterruptTargetGroup::pruneDeadChildren() {
    // A counted child is retained and cannot expire; only the others can.
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](const Child& child) { return child.lifetime.expired(); }),
                    children_.end());
}

template <class Apply> void AEAudioInterruptTargetGroup::forEachChild(Apply apply) {
    retain();
    pruneDeadChildren();
    // Iterates a copy because a callback may add or remove children, which would invalidate
    // iterators into children_.
    std::vector<Child> snapshot = children_;
    for (const Child& child : snapshot)
        if (child.counted) child.counted->retain();
    for (const Child& child : snapshot) {
        // Checked against the live list at each turn: a child removed by an earlier callback in
        // the same pass is skipped.
        const bool member = std::any_of(children_.begin(), children_.end(),
                                        [&](const Child& c) { return c.target == child.target; });
        if (member && !child.lifetime.expired()) apply(child.target);
    }
    for (const Child& child : snapshot)
        if (child.counted) child.counted->release();
    // The group's own reference goes last, because dropping it may destroy the group.
    release();
}

void AEAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged value returns early, so children are not called again.
    if (mute == mute_) return;
    mute_ = mute;
    forEachChild([mute](AEAudioInterruptProtocol* child) { child->setMute(mute); });
}

void AEAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    forEachChild([enabled](AEAudioInterruptProtocol* child) { child->setEnabled(enabled); });
}
