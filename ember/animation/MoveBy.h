#pragma once

#include "ember/graphics/actions/ActionInterval.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vec3.h"

namespace ember {

// Moves the target by a delta (design points, parent space) over the
// duration. Movement that anything else applies to the node meanwhile is
// kept, so several moves on one node add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create(float duration, const Vec3& delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    MoveBy() = default;

    bool initWithDuration(float duration, const Vec3& delta);

    Vec3 positionDelta_;
    Vec3 startPosition_;
    // Where this action last put the node; the gap to the node's position now
    // is what others moved it by.
    Vec3 previousPosition_;
};

// Moves the target to a position. The delta is taken at the start, so the
// move ends at the position plus whatever others moved the node by meanwhile.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // None: null.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    bool initWithDuration(float duration, const Vec3& position);

    Vec3 endPosition_;
};

} // namespace ember
