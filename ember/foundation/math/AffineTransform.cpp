/*
 * Free functions over AffineTransform: applying it to points and rectangles, folding a translation
 * or rotation into it, chaining two, inverting one, and taking one from a column-major Mat4.
 * Rectangles go through the point function corner by corner; the other functions build a new
 * transform from the six fields.
 */
#include "ember/foundation/math/AffineTransform.h"

#include "ember/foundation/math/Mat4.h"

#include <algorithm>
#include <cmath>

namespace ember {

Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float minX = rect.getMinX(), maxX = rect.getMaxX();
    const float minY = rect.getMinY(), maxY = rect.getMaxY();
    const Vec2 p1 = pointApplyAffineTransform(Vec2(minX, minY), t);
    const Vec2 p2 = pointApplyAffineTransform(Vec2(maxX, minY), t);
    const Vec2 p3 = pointApplyAffineTransform(Vec2(minX, maxY), t);
    const Vec2 p4 = pointApplyAffineTransform(Vec2(maxX, maxY), t);

    // Once rotation or shear is involved any corner can end up extreme, so all four are compared.
    // For example, rect (0,0,2,1) under a 90-degree rotation (a=0, b=1, c=-1, d=0) has corners
    // (0,0), (0,2), (-1,0) and (-1,2), giving Rect(-1, 0, 1, 2).
    const float left = std::min({p1.x, p2.x, p3.x, p4.x});
    const float right = std::max({p1.x, p2.x, p3.x, p4.x});
    const float bottom = std::min({p1.y, p2.y, p3.y, p4.y});
    const float top = std::max({p1.y, p2.y, p3.y, p4.y});
    return Rect(left, bottom, right - left, top - bottom);
}

AffineTransform affineTransformTranslate(const AffineTransform& t, float x, float y) {
    // The new offset is t applied to (x, y): with t a scale by 2, translating by (1, 0) gives tx =
    // 2.
    return AffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y};
}

AffineTransform affineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    return AffineTransform{
        k * t.a + s * t.c, k * t.b + s * t.d, k * t.c - s * t.a, k * t.d - s * t.b, t.tx, t.ty};
}

AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // With t1 a shift by (1, 0) and t2 a scale by 2, tx = 1*2 = 2: t2 scales t1's shift as well.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform affineTransformInvert(const AffineTransform& t) {
    // g is 1/determinant; the new offset is minus the inverted linear part applied to (tx, ty).
    const float g = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{
        t.d * g, -t.b * g, -t.c * g, t.a * g, g * (t.c * t.ty - t.d * t.tx), g * (t.b * t.tx - t.a * t.ty)};
}

AffineTransform affineTransformFromMat4(const Mat4& m) {
    return AffineTransform{m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]};
}

} // namespace ember
