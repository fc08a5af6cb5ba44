#pragma once

#include "ember/graphics/actions/ActionInterval.h"
#include "ember/foundation/base/Value.h"

#include <cstdint>
#include <vector>

namespace ember {

class Animation;
class EventCustom;
class SpriteFrameDisplay;

// User data of the frame-displayed event: the node and the shown frame's
// user information. Valid only while the event is being dispatched.
struct AnimationFrameDisplayedInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

// Plays an animation's frames on a target that can show sprite frames (see
// SpriteFrameDisplay), over the animation's duration times its loops. A
// target that cannot show frames is refused at the start (logged): the
// action then runs its time without touching the node.
class Animate : public ActionInterval {
public:
    // Name of the event posted for each shown frame whose user information
    // is not empty.
    static constexpr const char* FRAME_DISPLAYED_EVENT = "EMAnimationFrameDisplayedNotification";

    // Null (logged) for a null animation.
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return animation_; }

    // With a copy of the animation (the frames are shared).
    Animate* clone() const override;
    // The frames in the opposite order, each copied.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    // Puts the earlier frame back when the animation asks for it.
    void stop() override;
    void update(float progress) override;

protected:
    Animate() = default;

    bool initWithAnimation(Animation* animation);

    // Fraction of one pass at which each frame starts.
    std::vector<float> splitTimes_;
    int nextFrame_ = 0;
    // Retained; the frame shown before the start, when it is to be restored.
    Ref* origFrame_ = nullptr;
    uint32_t executedLoops_ = 0;
    // Retained.
    Animation* animation_ = nullptr;
    // Made on the first frame with user information; owned.
    EventCustom* frameDisplayedEvent_ = nullptr;
    AnimationFrameDisplayedInfo frameDisplayedInfo_;
    // The target seen through its frame-showing side; null while unbound or
    // refused.
    SpriteFrameDisplay* display_ = nullptr;
};

} // namespace ember
