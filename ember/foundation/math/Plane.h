#pragma once

#include "ember/foundation/math/Vec3.h"

namespace ember {

// The points p with normal . p + distance = 0.
class Plane {
public:
    Vec3 normal;
    float distance;

    constexpr Plane() : normal(0.0f, 0.0f, 1.0f), distance(0.0f) {}
    constexpr Plane(const Vec3& n, float dist) : normal(n), distance(dist) {}

    // Signed distance of point from the plane, in units of |normal|.
    float dist(const Vec3& point) const { return normal.dot(point) + distance; }
};

} // namespace ember
