// Node: placement, rotation and the matrices made from them.

#include "ember/graphics/nodes/Node.h"
#include "ember/foundation/math/Angles.h"

#include "ember/foundation/events/Touch.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace ember {

namespace {

// dst = parent * local, for a local matrix of the 2-D form (see
// compute2DTransform): the full product's sums in the same order, less the
// terms that are zero. dst may be parent.
void multiplyBy2DTransform(const Mat4& parent, const Mat4& local, Mat4* dst) {
    // Mat4 is read column-major: p[row], p[4 + row], p[8 + row] and p[12 + row] are one row's
    // entries in the four columns. The local columns are (a, b, 0, 0), (c, d, 0, 0), (0, 0, sz, 0)
    // and (tx, ty, 0, 1), so only their nonzero terms are kept.
    const float* p = parent.m;
    const float a = local.m[0], b = local.m[1], c = local.m[4], d = local.m[5];
    const float sz = local.m[10], tx = local.m[12], ty = local.m[13];
    // The result is built in a temporary because writing straight into dst when it is parent would
    // overwrite p[row] before the same row's next column reads it.
    float product[16];
    for (int row = 0; row < 4; ++row) {
        product[row] = p[row] * a + p[4 + row] * b;
        product[4 + row] = p[row] * c + p[4 + row] * d;
        product[8 + row] = p[8 + row] * sz;
        // Bracketed as the full sum adds left to right, with the zero term dropped and p[12 + row]
        // taken times 1.
        product[12 + row] = (p[row] * tx + p[4 + row] * ty) + p[12 + row];
    }
    std::memcpy(dst->m, product, sizeof(product));
}

} // namespace

// Placement

void Node::setScaleX(float scaleX) {
    // Exact float comparison: storing the same value again marks nothing dirty, and the setters
    // below work the same way.
    if (scaleX_ == scaleX) return;
    scaleX_ = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (scaleY_ == scaleY) return;
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (scaleZ_ == scaleZ) return;
    scaleZ_ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (scaleX_ == scale && scaleY_ == scale && scaleZ_ == scale) return;
    scaleX_ = scaleY_ = scaleZ_ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (scaleX_ == scaleX && scaleY_ == scaleY) return;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = position_.x;
    if (y) *y = position_.y;
}

void Node::setPositionX(float x) {
    setPosition(x, position_.y);
}

void Node::setPositionY(float y) {
    setPosition(position_.x, y);
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(position_.x, position_.y, positionZ_);
}

void Node::setPositionZ(float z) {
    if (positionZ_ == z) return;
    positionZ_ = z;
    markTransformDirty();
}

// The position itself is computed in processParentFlags from the parent's content size; nothing in
// this file clears usingNormalizedPosition.
void Node::setNormalizedPosition(const Vec2& position) {
    if (normalizedPosition_.equals(position)) return;
    normalizedPosition_ = position;
    marks_.usingNormalizedPosition = true;
    normalizedPositionDirty_ = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (skewX_ == skewX) return;
    skewX_ = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (skewY_ == skewY) return;
    skewY_ = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(anchorPoint_)) return;
    anchorPoint_ = anchorPoint;
    // Example: anchor (0.5, 0.5) on a 100 x 50 node gives (50, 25). setContentSize recomputes it
    // too, which keeps the two in step.
    anchorPointInPoints_.set(contentSize_.width * anchorPoint_.x, contentSize_.height * anchorPoint_.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(contentSize_)) return;
    contentSize_ = contentSize;
    anchorPointInPoints_.set(contentSize_.width * anchorPoint_.x, contentSize_.height * anchorPoint_.y);
    // processParentFlags turns this into FLAGS_CONTENT_SIZE_DIRTY in the flags it returns, the
    // flag that makes a normalized position be re-measured.
    marks_.contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    // Hiding needs no recompute because visit returns before touching the matrices. Showing marks
    // the transform dirty so the first visit afterwards rebuilds the model-view matrix that hidden
    // frames left alone.
    if (visible_) markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignoreAnchorPointForPosition_ == ignore) return;
    ignoreAnchorPointForPosition_ = ignore;
    markTransformDirty();
}

// Rotation

void Node::setRotation(float rotation) {
    // Both skew rotations are compared: one may differ after setRotationSkewY.
    if (rotationZ_X_ == rotation && rotationZ_Y_ == rotation) return;
    // Equal skew rotations let the quaternion carry the z rotation and keep the 2-D path open.
    rotationZ_X_ = rotationZ_Y_ = rotation;
    updateRotationQuat();
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (rotationX_ == rotation.x && rotationY_ == rotation.y && rotationZ_X_ == rotation.z &&
        rotationZ_Y_ == rotation.z) {
        return;
    }
    rotationX_ = rotation.x;
    rotationY_ = rotation.y;
    rotationZ_X_ = rotationZ_Y_ = rotation.z;
    updateRotationQuat();
    markTransformDirty();
}

Vec3 Node::getRotation3D() const {
    return Vec3(rotationX_, rotationY_, rotationZ_X_);
}

void Node::setRotationQuat(const Quaternion& quat) {
    // There is no equality check here. updateRotation3D rewrites the angles from the quaternion
    // and sets both skew rotations equal.
    rotationQuat_ = quat;
    updateRotation3D();
    markTransformDirty();
}

void Node::setRotationSkewX(float rotationX) {
    if (rotationZ_X_ == rotationX) return;
    rotationZ_X_ = rotationX;
    updateRotationQuat();
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (rotationZ_Y_ == rotationY) return;
    rotationZ_Y_ = rotationY;
    updateRotationQuat();
    markTransformDirty();
}

void Node::updateRotationQuat() {
    // Half angles in radians. Unequal skew rotations are applied by the
    // matrix, so the quaternion then carries no z rotation.
    float halfX = rotationX_ * 0.5f * kRadiansPerDegree;
    float halfY = rotationY_ * 0.5f * kRadiansPerDegree;
    float halfZ = rotationZ_X_ == rotationZ_Y_ ? -rotationZ_X_ * 0.5f * kRadiansPerDegree : 0.0f;
    float sx = std::sin(halfX), cx = std::cos(halfX);
    float sy = std::sin(halfY), cy = std::cos(halfY);
    float sz = std::sin(halfZ), cz = std::cos(halfZ);
    rotationQuat_.x = sx * cy * cz - cx * sy * sz;
    rotationQuat_.y = cx * sy * cz + sx * cy * sz;
    rotationQuat_.z = cx * cy * sz - sx * sy * cz;
    rotationQuat_.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    const Quaternion& q = rotationQuat_;
    rotationX_ =
        std::atan2(2.0f * (q.y * q.z + q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kDegreesPerRadian;
    // Rounding can push the sine just past 1, where asin gives NaN.
    float sinY = std::clamp(2.0f * (q.y * q.w - q.x * q.z), -1.0f, 1.0f);
    rotationY_ = std::asin(sinY) * kDegreesPerRadian;
    // atan2 keeps the quadrant: a plain atan folds 120 degrees onto -60.
    rotationZ_X_ = -std::atan2(2.0f * (q.x * q.y + q.z * q.w), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) *
                   kDegreesPerRadian;
    // A quaternion holds only one z rotation, so any difference between the skew rotations is
    // dropped.
    rotationZ_Y_ = rotationZ_X_;
}

// Transforms

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // A normalized position needs a parent to measure against; without one
    // it waits until the node has one.
    if (marks_.usingNormalizedPosition && parent_ &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || normalizedPositionDirty_)) {
        // Example: normalized (0.5, 0.25) under a 200 x 100 parent gives position (100, 25).
        // position_ is written directly, which is why the transform is marked dirty by hand.
        const Size& parentSize = parent_->contentSize_;
        position_.set(normalizedPosition_.x * parentSize.width, normalizedPosition_.y * parentSize.height);
        markTransformDirty();
        normalizedPositionDirty_ = false;
    }
    uint32_t flags = parentFlags;
    if (marks_.transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (marks_.contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // Unchanged frames keep last frame's matrix.
    if (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) {
        const Mat4& local = getNodeToParentTransform();
        // The 2-D multiply needs the matrix to be transform_ as built by compute2DTransform;
        // modelViewIs2D records which multiply made modelViewTransform_.
        if (&local == &transform_ && marks_.transformIs2D) {
            multiplyBy2DTransform(parentTransform, local, &modelViewTransform_);
            marks_.modelViewIs2D = true;
        } else {
            Mat4::multiply(parentTransform, local, &modelViewTransform_);
            marks_.modelViewIs2D = false;
        }
    }
    marks_.transformUpdated = false;
    marks_.contentSizeDirty = false;
    return flags;
}

const Mat4& Node::getNodeToParentTransform() const {
    if (marks_.transformDirty || marks_.translationDirty) computeNodeToParentTransform();
    return transform_;
}

void Node::computeNodeToParentTransform() const {
    // When only translationDirty is set on a 2-D matrix, just the translation is refreshed.
    if (!marks_.transformDirty && marks_.transformIs2D) {
        updateTranslation2D(&transform_);
    } else {
        // compute2DTransform itself sets only m[0], m[1], m[4], m[5] and m[10], so the other
        // entries must already be identity's. That holds after a 2-D build, and the reset here
        // covers the case after a full one.
        if (!marks_.transformIs2D) transform_ = Mat4::IDENTITY;
        marks_.transformIs2D = compute2DTransform(&transform_);
        if (!marks_.transformIs2D) computeFullTransform(&transform_);
    }
    marks_.transformDirty = false;
    marks_.translationDirty = false;
}

bool Node::compute2DTransform(Mat4* out) const {
    // A rotation in the x-y plane only: the quaternion's x and y are zero.
    if (skewX_ != 0.0f || skewY_ != 0.0f || positionZ_ != 0.0f || rotationQuat_.x != 0.0f ||
        rotationQuat_.y != 0.0f || rotationZ_X_ != rotationZ_Y_ || useAdditionalTransform_) {
        return false;
    }
    // The full path's operations in the same order, less the terms that
    // are zero here, so both give the same floats.
    const float z2 = rotationQuat_.z + rotationQuat_.z;
    const float zz = rotationQuat_.z * z2;
    const float wz = rotationQuat_.w * z2;
    const float cosine = 1.0f - zz;
    const float sine = wz;
    // 0 - wz, not -wz: for wz of zero this gives +0, as the full product's xy - wz does, where
    // negation would give -0.
    const float minusSine = 0.0f - wz;
    const float anchorX = anchorPointInPoints_.x * scaleX_;
    const float anchorY = anchorPointInPoints_.y * scaleY_;
    // These are stored rather than kept local, because a translation-only refresh in
    // computeNodeToParentTransform calls updateTranslation2D without passing through here again.
    Placement2D& p = placement2D_;
    p.anchor[0] = anchorX;
    p.anchor[1] = anchorY;
    p.turnedAnchor[0] = cosine * -anchorX + minusSine * -anchorY;
    p.turnedAnchor[1] = sine * -anchorX + cosine * -anchorY;
    // -0 is used when the anchor is not ignored: adding -0 leaves every value unchanged, -0
    // included, where +0 would turn -0 into +0.
    p.ignoredAnchor[0] = ignoreAnchorPointForPosition_ ? anchorPointInPoints_.x : -0.0f;
    p.ignoredAnchor[1] = ignoreAnchorPointForPosition_ ? anchorPointInPoints_.y : -0.0f;
    // As Vec2::equals(Vec2::ZERO) judges it.
    const bool hasAnchor =
        !(std::fabs(anchorPointInPoints_.x) < FLT_EPSILON && std::fabs(anchorPointInPoints_.y) < FLT_EPSILON);
    // Records the full path's choice to subtract the scaled anchor only when it is nonzero.
    p.subtractedAnchor[0] = hasAnchor ? anchorX : 0.0f;
    p.subtractedAnchor[1] = hasAnchor ? anchorY : 0.0f;
    float* m = out->m;
    m[0] = cosine * scaleX_;
    m[1] = sine * scaleX_;
    m[4] = minusSine * scaleY_;
    m[5] = cosine * scaleY_;
    m[10] = scaleZ_;
    updateTranslation2D(out);
    return true;
}

void Node::computeFullTransform(Mat4* out) const {
    // Example without rotation or skew: position (100, 50), anchorPointInPoints_ (20, 10) and
    // scale 2 give anchor (40, 20) and x, y of (60, 30). The translation is then (100, 50), and
    // taking off the anchor leaves (60, 30). Node point (20, 10) maps to (2 * 20 + 60, 2 * 10 +
    // 30) = (100, 50), the position.
    float x = position_.x;
    float y = position_.y;
    const float z = positionZ_;
    if (ignoreAnchorPointForPosition_) {
        // The unscaled anchor is added, so at scale 1 the origin rather than the anchor lands on
        // position_. Position (100, 50) with anchor (20, 10) ends with translation (100, 50).
        x += anchorPointInPoints_.x;
        y += anchorPointInPoints_.y;
    }
    const bool needsSkew = skewX_ != 0.0f || skewY_ != 0.0f;
    // The anchor in scaled points: rotation and scale turn about it.
    const Vec2 anchor(anchorPointInPoints_.x * scaleX_, anchorPointInPoints_.y * scaleY_);
    // With skew, the anchor is instead taken out after the skew matrix, below.
    if (!needsSkew && !anchorPointInPoints_.equals(Vec2::ZERO)) {
        x -= anchor.x;
        y -= anchor.y;
    }
    Mat4 translation;
    Mat4::createTranslation(x + anchor.x, y + anchor.y, z, &translation);

    Mat4::createRotation(rotationQuat_, out);
    if (rotationZ_X_ != rotationZ_Y_) {
        // Unequal skew rotations turn the two axes apart; the quaternion
        // then holds no z rotation, so this mix is the whole of it.
        const float p = rotationZ_X_ * kRadiansPerDegree;
        const float q = rotationZ_Y_ * kRadiansPerDegree;
        const float cosP = std::cos(p), sinP = std::sin(p);
        const float cosQ = std::cos(q), sinQ = std::sin(q);
        float* m = out->m;
        for (int column = 0; column < 3; ++column) {
            const float row0 = m[column * 4];
            const float row1 = m[column * 4 + 1];
            m[column * 4] = cosQ * row0 + sinP * row1;
            m[column * 4 + 1] = -sinQ * row0 + cosP * row1;
        }
    }
    Mat4::multiply(translation, *out, out);
    out->translate(-anchor.x, -anchor.y, 0.0f);

    float* m = out->m;
    // Scaling multiplies only the first three columns, after the translation was built from the
    // scaled anchor. A scale of exactly 1 skips the work and leaves the floats as they are.
    if (scaleX_ != 1.0f) {
        m[0] *= scaleX_;
        m[1] *= scaleX_;
        m[2] *= scaleX_;
    }
    if (scaleY_ != 1.0f) {
        m[4] *= scaleY_;
        m[5] *= scaleY_;
        m[6] *= scaleY_;
    }
    if (scaleZ_ != 1.0f) {
        m[8] *= scaleZ_;
        m[9] *= scaleZ_;
        m[10] *= scaleZ_;
    }

    if (needsSkew) {
        Mat4 skew;
        // Example: skewX 45 puts tan 1 in m[4], so x gains y; skewY feeds m[1] the same way for y.
        skew.m[1] = std::tan(skewY_ * kRadiansPerDegree);
        skew.m[4] = std::tan(skewX_ * kRadiansPerDegree);
        out->multiply(skew);
        const Vec2& a = anchorPointInPoints_;
        if (!a.equals(Vec2::ZERO)) {
            // Shifts the translation by the anchor mapped through the skewed, scaled columns, so
            // the anchor point lands where the origin did before.
            m[12] -= m[0] * a.x + m[4] * a.y;
            m[13] -= m[1] * a.x + m[5] * a.y;
        }
    }

    // compute2DTransform refuses while this is set, so it is applied only here, after everything
    // else.
    if (useAdditionalTransform_) out->multiply(additionalTransform_);
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return affineTransformFromMat4(getNodeToParentTransform());
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    // With both dirty marks cleared, getNodeToParentTransform returns this matrix until the
    // transform is marked dirty again. transformIs2D false makes processParentFlags use the full
    // multiply and makes a later rebuild start from identity.
    transform_ = transform;
    marks_.transformIs2D = false;
    marks_.transformDirty = false;
    marks_.translationDirty = false;
    marks_.transformUpdated = true;
    // The cached inverse belongs to the matrix being replaced.
    marks_.inverseDirty = true;
    placementChanged();
}

const Mat4& Node::getParentToNodeTransform() const {
    // The inverse is computed only when inverseDirty is set and is otherwise reused from inverse_.
    if (marks_.inverseDirty) {
        inverse_ = getNodeToParentTransform().getInversed();
        marks_.inverseDirty = false;
    }
    return inverse_;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return affineTransformFromMat4(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 transform = getNodeToParentTransform();
    // Each ancestor's matrix multiplies from the left, up to and including the root's own.
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        Mat4::multiply(ancestor->getNodeToParentTransform(), transform, &transform);
    return transform;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform transform = getNodeToParentAffineTransform();
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        transform = affineTransformConcat(transform, ancestor->getNodeToParentAffineTransform());
    return transform;
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return affineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    // Null only switches the extra matrix off; the last one stays in additionalTransform_.
    if (additionalTransform) {
        additionalTransform_ = *additionalTransform;
        useAdditionalTransform_ = true;
    } else {
        useAdditionalTransform_ = false;
    }
    markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    // A w of 1 makes the point take the translation; only x and y come back, with no divide by w.
    Vec4 point(worldPoint.x, worldPoint.y, 0.0f, 1.0f);
    getWorldToNodeTransform().transformVector(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec4 point(nodePoint.x, nodePoint.y, 0.0f, 1.0f);
    getNodeToWorldTransform().transformVector(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Results are measured from the anchor: with anchorPointInPoints_ (20, 10), node point (25,
    // 15) comes back as (5, 5).
    return convertToNodeSpace(worldPoint) - anchorPointInPoints_;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorPointInPoints_);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2::ZERO;
}

Rect Node::getBoundingBox() const {
    // The content rectangle starts at the node's origin and is taken into parent space by the
    // node-to-parent affine transform.
    const Rect rect(0.0f, 0.0f, contentSize_.width, contentSize_.height);
    return rectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Node::updateTransform() {
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateTransform();
}

} // namespace ember
