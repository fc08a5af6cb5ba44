/*
 * Holds one picture, its delay in units and a user map. The picture is retained through
 * setSpriteFrame and released in the destructor. clone makes a new frame with the same delay and
 * user map, and with a copy of the picture when the picture can clone itself.
 */
#include "ember/graphics/sprites/AnimationFrame.h"

#include <new>

namespace ember {

AnimationFrame* AnimationFrame::create(Ref* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    return initAndAutorelease(new (std::nothrow) AnimationFrame(), &AnimationFrame::initWithSpriteFrame,
                              spriteFrame, delayUnits, userInfo);
}

AnimationFrame::~AnimationFrame() {
    // Pairs with the retain done by safeAssign in setSpriteFrame.
    safeRelease(spriteFrame_);
}

bool AnimationFrame::initWithSpriteFrame(Ref* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    delayUnits_ = delayUnits;
    // Guards against a caller passing this frame's own map, such as the one from getUserInfo, into
    // a fresh init.
    if (&userInfo != &userInfo_) userInfo_ = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(Ref* spriteFrame) {
    safeAssign(spriteFrame_, spriteFrame);
}

AnimationFrame* AnimationFrame::clone() const {
    Ref* picture = spriteFrame_;
    // Only a picture that is Clonable and whose clone is a Ref gets copied; otherwise the same
    // picture is shared.
    if (auto* clonable = dynamic_cast<const Clonable*>(spriteFrame_)) {
        if (auto* copy = dynamic_cast<Ref*>(clonable->clone())) picture = copy;
    }
    return create(picture, delayUnits_, userInfo_);
}

} // namespace ember
