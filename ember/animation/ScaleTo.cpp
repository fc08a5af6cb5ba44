/*
 * Scales a node's three axes linearly over the action's duration. startWithTarget records the
 * target's current scales and the per-axis distance to the end values. Each update then sets start
 * + delta * progress. ScaleBy reuses the same fields, with the end values holding multiplicative
 * factors, and recomputes the deltas so the scale ends at start times factor.
 */
#include "ember/animation/ScaleTo.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/nodes/Node.h"

#include <cmath>
#include <new>

namespace ember {

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    // z is driven to 1 whatever its current scale.
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ) {
    return initAndAutorelease(new (std::nothrow) ScaleTo(), &ScaleTo::initWithDuration, duration, scaleX,
                              scaleY, scaleZ);
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ) {
    // The base result is not checked, so init always succeeds.
    ActionInterval::initWithDuration(duration);
    endScaleX_ = scaleX;
    endScaleY_ = scaleY;
    endScaleZ_ = scaleZ;
    return true;
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, endScaleX_, endScaleY_, endScaleZ_);
}

ScaleTo* ScaleTo::reverse() const {
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startScaleX_ = target->getScaleX();
    startScaleY_ = target->getScaleY();
    startScaleZ_ = target->getScaleZ();
    // For example, start 2 and end 4 give delta 2, so progress 0.25 sets 2.5.
    deltaX_ = endScaleX_ - startScaleX_;
    deltaY_ = endScaleY_ - startScaleY_;
    deltaZ_ = endScaleZ_ - startScaleZ_;
}

void ScaleTo::update(float progress) {
    // Without a target from startWithTarget, updates do nothing.
    if (!target_) return;
    target_->setScaleX(startScaleX_ + deltaX_ * progress);
    target_->setScaleY(startScaleY_ + deltaY_ * progress);
    target_->setScaleZ(startScaleZ_ + deltaZ_ * progress);
}

ScaleBy* ScaleBy::create(float duration, float factor) {
    return create(duration, factor, factor, factor);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY, float factorZ) {
    return initAndAutorelease(new (std::nothrow) ScaleBy(), &ScaleBy::initWithDuration, duration, factorX,
                              factorY, factorZ);
}

ScaleBy* ScaleBy::clone() const {
    // The end fields hold the factors, so the copy multiplies by the same factors.
    return create(duration_, endScaleX_, endScaleY_, endScaleZ_);
}

ScaleBy* ScaleBy::reverse() const {
    // For example, factor 4 reverses with 0.25; factor 0 gives infinity and is refused below.
    const float x = 1.0f / endScaleX_, y = 1.0f / endScaleY_, z = 1.0f / endScaleZ_;
    // A factor of 0 cannot be undone: its inverse would scale by infinity,
    // and a node already at scale 0 would get NaN.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        log("ScaleBy: no reverse for the factors (%g, %g, %g)", static_cast<double>(endScaleX_),
            static_cast<double>(endScaleY_), static_cast<double>(endScaleZ_));
        return nullptr;
    }
    return create(duration_, x, y, z);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    if (!target) return;
    // This overrides the end-minus-start deltas set by ScaleTo; start 2 with factor 3 gives delta
    // 4, ending at 6.
    deltaX_ = startScaleX_ * endScaleX_ - startScaleX_;
    deltaY_ = startScaleY_ * endScaleY_ - startScaleY_;
    deltaZ_ = startScaleZ_ * endScaleZ_ - startScaleZ_;
}

} // namespace ember
