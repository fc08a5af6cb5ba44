/*
 * Opacity fades built on FadeTo, which records the target's opacity at the start and interpolates
 * toward a stored goal. FadeIn and FadeOut fix the goal at 255 or 0. Each one's reverse is the
 * other kind, linked back to its origin. When the reverse starts, its goal is the origin's
 * recorded start opacity, so the pair returns the node to where it was. That recorded value holds
 * 0 until the origin has started.
 */
#include "ember/animation/Fades.h"

#include "ember/graphics/nodes/Node.h"

#include <new>

namespace ember {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return initAndAutorelease(new (std::nothrow) FadeTo(), &FadeTo::initWithDuration, duration, opacity);
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    toOpacity_ = opacity;
    return true;
}

FadeTo* FadeTo::clone() const {
    return create(duration_, toOpacity_);
}

// Callers get null here and must check for it before running the result.
FadeTo* FadeTo::reverse() const {
    return nullptr;
}

void FadeTo::startWithTarget(Node* target) {
    // Read after the base start, from the live node, so the fade begins at whatever opacity the
    // node has now rather than when the action was made.
    ActionInterval::startWithTarget(target);
    if (target) fromOpacity_ = target->getOpacity();
}

void FadeTo::update(float progress) {
    if (!target_) return;
    // Example: from 200 toward 0 at progress 0.25 gives 200 + (0 - 200) * 0.25 = 150. The uint8_t
    // operands promote to int, so a negative difference stays negative.
    float value = fromOpacity_ + (toOpacity_ - fromOpacity_) * progress;
    // Truncated, not rounded; the clamp only keeps the conversion defined,
    // for a NaN progress too.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > 255.0f) value = 255.0f;
    target_->setOpacity(static_cast<uint8_t>(value));
}

FadeIn* FadeIn::create(float duration) {
    // A FadeTo whose goal starts at 255; startWithTarget may replace it.
    return initAndAutorelease(new (std::nothrow) FadeIn(), &FadeIn::initWithDuration, duration, 255);
}

FadeIn::~FadeIn() {
    safeRelease(reverseAction_);
}

FadeIn* FadeIn::clone() const {
    return create(duration_);
}

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(duration_);
    // The reverse holds its origin; the origin does not hold it back.
    if (action) action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    // Set before FadeTo::startWithTarget so the goal is in place for the first update. A linked
    // reverse aims at the opacity its origin began from; otherwise full opacity.
    toOpacity_ = reverseAction_ ? reverseAction_->getFromOpacity() : 255;
    FadeTo::startWithTarget(target);
}

void FadeIn::setReverseAction(FadeTo* origin) {
    safeAssign(reverseAction_, origin);
}

FadeOut* FadeOut::create(float duration) {
    return initAndAutorelease(new (std::nothrow) FadeOut(), &FadeOut::initWithDuration, duration, 0);
}

FadeOut::~FadeOut() {
    safeRelease(reverseAction_);
}

FadeOut* FadeOut::clone() const {
    return create(duration_);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(duration_);
    if (action) action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    // Mirror of FadeIn: without a link the goal is 0, fully transparent.
    toOpacity_ = reverseAction_ ? reverseAction_->getFromOpacity() : 0;
    FadeTo::startWithTarget(target);
}

void FadeOut::setReverseAction(FadeTo* origin) {
    safeAssign(reverseAction_, origin);
}

} // namespace ember
