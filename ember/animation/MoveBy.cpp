/*
 * Relative and absolute moves of a node's 3D position. MoveBy keeps a start position and writes
 * start plus delta times progress on each update, first shifting the start by whatever others
 * moved the node since its last write. MoveTo reuses all of this by turning its end position into
 * a delta when it starts, so startWithTarget must run before any update.
 */
#include "ember/animation/MoveBy.h"

#include "ember/graphics/nodes/Node.h"

#include <new>

namespace ember {

// A 2D delta moves in the plane only: z stays 0.
MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return create(duration, Vec3(delta.x, delta.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& delta) {
    return initAndAutorelease(new (std::nothrow) MoveBy(), &MoveBy::initWithDuration, duration, delta);
}

bool MoveBy::initWithDuration(float duration, const Vec3& delta) {
    ActionInterval::initWithDuration(duration);
    positionDelta_ = delta;
    return true;
}

MoveBy* MoveBy::clone() const {
    return create(duration_, positionDelta_);
}

MoveBy* MoveBy::reverse() const {
    // The negated delta moves back along the same line over the same time.
    return create(duration_, -positionDelta_);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        startPosition_ = target->getPosition3D();
        previousPosition_ = startPosition_;
    }
}

void MoveBy::update(float progress) {
    if (!target_) return;
    Vec3 current = target_->getPosition3D();
    // Example: start (0,0), delta (100,0); progress 0.5 writes (50,0). If something else then
    // moves the node to (50,10), progress 0.6 shifts the start to (0,10) and writes (60,10).
    startPosition_ += current - previousPosition_;
    Vec3 position = startPosition_ + positionDelta_ * progress;
    target_->setPosition3D(position);
    previousPosition_ = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return initAndAutorelease(new (std::nothrow) MoveTo(), &MoveTo::initWithDuration, duration, position);
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    endPosition_ = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    return create(duration_, endPosition_);
}

MoveTo* MoveTo::reverse() const {
    return nullptr;
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Measured after the base start, from the node's current position, so the delta covers exactly
    // the remaining distance; clone copies endPosition_, not this delta.
    if (target) positionDelta_ = endPosition_ - target->getPosition3D();
}

} // namespace ember
