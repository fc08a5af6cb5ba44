/*
 * Builds animations from sprite frames or ready-made animation frames, and keeps their total delay
 * units so the duration can be computed. Both init paths set the timing and loops, fill frames_,
 * and then add up the frame units in double before narrowing to float with capAtLongest. clone
 * goes through create, so a copy sums its units again from the shared frames.
 */
#include "ember/graphics/sprites/Animation.h"

#include "ember/foundation/math/Longest.h"

#include <new>

namespace ember {

Animation* Animation::createWithSpriteFrames(const Vector<Ref*>& spriteFrames, float delay, uint32_t loops) {
    // Sprite frames are any Ref; each is wrapped in an AnimationFrame of one unit by
    // initWithSpriteFrames.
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
    // Added in double, as initWithAnimationFrames adds them.
    double units = totalDelayUnits_;
    for (Ref* spriteFrame : spriteFrames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        // A frame that cannot be made stops the loop and reports failure with false.
        if (!frame) return false;
        frames_.pushBack(frame);
        units += 1.0;
    }
    totalDelayUnits_ = capAtLongest(units);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        uint32_t loops) {
    delayPerUnit_ = delayPerUnit;
    loops_ = loops;
    frames_ = frames;
    // In double: long frames may add up past the largest float, which
    // makes the longest animation rather than an infinite one.
    double units = totalDelayUnits_;
    // Frames are not copied, so this sums the units of the same objects the caller holds.
    for (AnimationFrame* frame : frames_)
        units += frame->getDelayUnits();
    totalDelayUnits_ = capAtLongest(units);
    return true;
}

float Animation::getDuration() const {
    // The product is taken in double: 3 units at 0.1 seconds give 0.3, and a product too big for a
    // float is capped instead of overflowing first.
    return capAtLongest(static_cast<double>(totalDelayUnits_) * delayPerUnit_);
}

Animation* Animation::clone() const {
    // create does not set the restore flag, so it is copied separately just below.
    Animation* copy = create(frames_, delayPerUnit_, loops_);
    if (copy) copy->setRestoreOriginalFrame(restoreOriginalFrame_);
    return copy;
}

} // namespace ember
