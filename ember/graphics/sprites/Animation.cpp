#include "ember/graphics/sprites/Animation.h"

#include <new>

namespace ember {

Animation* Animation::createWithSpriteFrames(const Vector<Ref*>& spriteFrames, float delay, uint32_t loops) {
    return initAndAutorelease(new (std::nothrow) Animation(), &Animation::initWithSpriteFrames, spriteFrames,
                              delay, loops);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, uint32_t loops) {
    return initAndAutorelease(new (std::nothrow) Animation(), &Animation::initWithAnimationFrames, frames,
                              delayPerUnit, loops);
}

Animation::~Animation() = default;

bool Animation::initWithSpriteFrames(const Vector<Ref*>& spriteFrames, float delay, uint32_t loops) {
    delayPerUnit_ = delay;
    loops_ = loops;
    for (Ref* spriteFrame : spriteFrames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (!frame) return false;
        frames_.pushBack(frame);
        totalDelayUnits_ += 1.0f;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        uint32_t loops) {
    delayPerUnit_ = delayPerUnit;
    loops_ = loops;
    frames_ = frames;
    for (AnimationFrame* frame : frames_)
        totalDelayUnits_ += frame->getDelayUnits();
    return true;
}

Animation* Animation::clone() const {
    Animation* copy = create(frames_, delayPerUnit_, loops_);
    if (copy) copy->setRestoreOriginalFrame(restoreOriginalFrame_);
    return copy;
}

} // namespace ember
