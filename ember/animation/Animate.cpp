#include "ember/animation/Animate.h"

#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/AnimationFrame.h"
#include "ember/graphics/sprites/SpriteFrameDisplay.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/math/Longest.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Node.h"

#include <cmath>
#include <new>

namespace ember {

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        log("Animate: refused a null animation");
        return nullptr;
    }
    return initAndAutorelease(new (std::nothrow) Animate(), &Animate::initWithAnimation, animation);
}

bool Animate::initWithAnimation(Animation* animation) {
    // Worked out in double: long frames or many loops may pass the largest
    // float, which makes the longest action rather than an infinite one.
    initWithDuration(capAtLongest(static_cast<double>(animation->getTotalDelayUnits()) *
                                  animation->getDelayPerUnit() * animation->getLoops()));
    nextFrame_ = 0;
    safeAssign(animation_, animation);
    safeRelease(origFrame_);
    executedLoops_ = 0;

    // Each frame starts at its share of the frames' units, added up in
    // double as the animation adds them: where they pass the largest float
    // the shares still place every frame within the pass, which the total
    // held at FLT_MAX would not. Frames of no units all start at once.
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    double totalUnits = 0.0;
    for (AnimationFrame* frame : frames)
        totalUnits += frame->getDelayUnits();
    splitTimes_.clear();
    splitTimes_.reserve(static_cast<size_t>(frames.size()));
    double accumulatedUnits = 0.0;
    for (AnimationFrame* frame : frames) {
        splitTimes_.push_back(totalUnits > 0.0 ? static_cast<float>(accumulatedUnits / totalUnits) : 0.0f);
        accumulatedUnits += frame->getDelayUnits();
    }
    return true;
}

Animate::~Animate() {
    safeRelease(animation_);
    safeRelease(origFrame_);
    safeRelease(frameDisplayedEvent_);
}

Animate* Animate::clone() const {
    return create(animation_->clone());
}

Animate* Animate::reverse() const {
    const Vector<AnimationFrame*>& frames = animation_->getFrames();
    Vector<AnimationFrame*> reversed;
    reversed.reserve(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* copy = (*it)->clone();
        if (!copy) return nullptr;
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, animation_->getDelayPerUnit(), animation_->getLoops());
    if (!animation) return nullptr;
    animation->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    safeRelease(origFrame_);
    nextFrame_ = 0;
    executedLoops_ = 0;
    display_ = dynamic_cast<SpriteFrameDisplay*>(target);
    if (!display_) {
        log("Animate: the target cannot show sprite frames; the animation does nothing");
        target_ = nullptr;
        return;
    }
    if (animation_->getRestoreOriginalFrame()) {
        origFrame_ = display_->getDisplayedSpriteFrame();
        if (origFrame_) origFrame_->retain();
    }
}

void Animate::stop() {
    if (animation_->getRestoreOriginalFrame() && target_ && display_ && origFrame_) {
        display_->showSpriteFrame(origFrame_);
    }
    display_ = nullptr;
    ActionInterval::stop();
}

void Animate::update(float progress) {
    if (!target_ || !display_) return;

    if (progress < 1.0f) {
        progress *= static_cast<float>(animation_->getLoops());
        // A new pass shows its frames from the first again.
        auto loopNumber = static_cast<uint32_t>(progress);
        if (loopNumber > executedLoops_) {
            nextFrame_ = 0;
            ++executedLoops_;
        }
        progress = std::fmod(progress, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = animation_->getFrames();
    for (int i = nextFrame_; i < frames.size() && i < static_cast<int>(splitTimes_.size()); ++i) {
        if (splitTimes_[static_cast<size_t>(i)] > progress) break;
        AnimationFrame* frame = frames.at(i);
        if (Ref* picture = frame->getSpriteFrame()) display_->showSpriteFrame(picture);
        nextFrame_ = i + 1;

        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            if (!frameDisplayedEvent_)
                frameDisplayedEvent_ = new (std::nothrow) EventCustom(FRAME_DISPLAYED_EVENT);
            if (frameDisplayedEvent_) {
                frameDisplayedInfo_.target = target_;
                frameDisplayedInfo_.userInfo = &userInfo;
                frameDisplayedEvent_->setUserData(&frameDisplayedInfo_);
                Director::getInstance()->getEventDispatcher()->dispatchEvent(frameDisplayedEvent_);
            }
            // A listener may have stopped this action.
            if (!target_ || !display_) break;
        }
    }
}

} // namespace ember
