#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Value.h"

namespace ember {

// One picture of an animation, shown for a number of the animation's time
// units. The picture is a sprite frame, held as a Ref so this class does not
// depend on the sprite module. A non-empty user information map makes
// Animate post its frame-displayed event when the frame is shown.
class AnimationFrame : public Ref, public Clonable {
public:
    static AnimationFrame* create(Ref* spriteFrame, float delayUnits, const ValueMap& userInfo);
    ~AnimationFrame() override;

    bool initWithSpriteFrame(Ref* spriteFrame, float delayUnits, const ValueMap& userInfo);

    // Retained; may be null.
    Ref* getSpriteFrame() const { return spriteFrame_; }
    void setSpriteFrame(Ref* spriteFrame);
    float getDelayUnits() const { return delayUnits_; }
    void setDelayUnits(float delayUnits) { delayUnits_ = delayUnits; }
    const ValueMap& getUserInfo() const { return userInfo_; }
    ValueMap& getUserInfo() { return userInfo_; }
    void setUserInfo(const ValueMap& userInfo) { userInfo_ = userInfo; }

    // Copies the picture too (through its own clone when it has one; a
    // picture without a copy is shared).
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;

    Ref* spriteFrame_ = nullptr;
    float delayUnits_ = 0.0f;
    ValueMap userInfo_;
};

} // namespace ember
