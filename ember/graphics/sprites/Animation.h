#pragma once

#include "ember/graphics/sprites/AnimationFrame.h"
#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Vector.h"

#include <cstdint>

namespace ember {

// An ordered list of frames, each shown for some units of delayPerUnit
// seconds, played loops times. Copies share the frame objects.
class Animation : public Ref, public Clonable {
public:
    // Each frame gets 1 unit; delay is seconds per frame. Takes a vector of
    // sprite frames (any Ref subclass).
    template <typename Frame>
    static Animation* createWithSpriteFrames(const Vector<Frame*>& spriteFrames, float delay = 0.0f,
                                             uint32_t loops = 1) {
        Vector<Ref*> pictures;
        pictures.reserve(spriteFrames.size());
        for (Frame* frame : spriteFrames)
            pictures.pushBack(frame);
        return createWithSpriteFrames(pictures, delay, loops);
    }
    static Animation* createWithSpriteFrames(const Vector<Ref*>& spriteFrames, float delay = 0.0f,
                                             uint32_t loops = 1);
    // The frames are shared with the list, not copied.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, uint32_t loops = 1);
    ~Animation() override;

    bool initWithSpriteFrames(const Vector<Ref*>& spriteFrames, float delay, uint32_t loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, uint32_t loops);

    // Seconds of one pass, without the loops; FLT_MAX past the largest
    // float.
    float getDuration() const;
    // The frames' units added up, FLT_MAX past the largest float.
    float getTotalDelayUnits() const { return totalDelayUnits_; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float seconds) { delayPerUnit_ = seconds; }
    const Vector<AnimationFrame*>& getFrames() const { return frames_; }
    uint32_t getLoops() const { return loops_; }
    void setLoops(uint32_t loops) { loops_ = loops; }
    // Whether Animate puts the sprite's earlier frame back when it stops.
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }

    // Shares the frames; copies timing, loops and the restore flag.
    Animation* clone() const override;

protected:
    Animation() = default;

    float totalDelayUnits_ = 0.0f;
    float delayPerUnit_ = 0.0f;
    Vector<AnimationFrame*> frames_;
    bool restoreOriginalFrame_ = false;
    uint32_t loops_ = 0;
};

} // namespace ember
