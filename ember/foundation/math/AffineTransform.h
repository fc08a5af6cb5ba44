#pragma once

#include "ember/foundation/math/Geometry.h"

namespace ember {

class Mat4;

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

constexpr AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

// Computed in double and rounded once to float.
Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The axis-aligned bounds of the four transformed corners.
Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// Translation by (x, y) applied first, in t's own space.
AffineTransform affineTransformTranslate(const AffineTransform& t, float x, float y);
// Rotation by angle radians applied first, in t's own space.
AffineTransform affineTransformRotate(const AffineTransform& t, float angle);
// t1 then t2.
AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// No check for a zero determinant: a singular t gives infinities or NaN.
AffineTransform affineTransformInvert(const AffineTransform& t);
// m[0], m[1], m[4], m[5], m[12], m[13].
AffineTransform affineTransformFromMat4(const Mat4& m);

constexpr bool operator==(const AffineTransform& t1, const AffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}
constexpr bool operator!=(const AffineTransform& t1, const AffineTransform& t2) {
    return !(t1 == t2);
}

} // namespace ember
