#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"
#include "ember/foundation/base/Ref.h"

#include <memory>
#include <vector>

// Passes mute and enable switches on to many sound objects at once. Children
// that are reference counted are retained; the others (the engine, the music
// channels, the manager) belong to the audio manager, so the group only
// watches their lifetime and forgets them once they are gone. Main thread.
class AEAudioInterruptTargetGroup : public ember::Ref, public AEAudioInterruptProtocol {
public:
    // Autoreleased.
    static AEAudioInterruptTargetGroup* create();
    ~AEAudioInterruptTargetGroup() override;

    // The child takes the group's mute and enabled values first. Null is
    // ignored.
    void addAudioInterruptTarget(AEAudioInterruptProtocol* target);
    // Removes that very object (every time it was added).
    void removeAudioInterruptTarget(AEAudioInterruptProtocol* target);
    // Children still alive, in the order they were added.
    int childCount() const;

    bool mute() const override { return mute_; }
    // A changed value is stored and passed on to every child in order.
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    struct Child {
        AEAudioInterruptProtocol* target;
        ember::Ref* counted; // retained, when the child is counted
        std::weak_ptr<const void> lifetime;
    };

    AEAudioInterruptTargetGroup() = default;
    bool init();
    void pruneDeadChildren();
    // Calls apply on every child that is still a live member when its turn
    // comes; a child may add or remove children, or release the group.
    template <class Apply> void forEachChild(Apply apply);

    bool mute_ = false;
    bool enabled_ = true;
    std::vector<Child> children_;
};
