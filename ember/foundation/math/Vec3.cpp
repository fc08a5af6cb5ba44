/*
 * Out-of-line Vec3 math: subtraction and cross product into a destination, length, distance and
 * normalisation. The cross product goes through MathUtil::crossVec3 on copied arrays.
 */
#include "ember/foundation/math/Vec3.h"

#include "ember/foundation/math/MathUtil.h"

#include <cmath>

namespace ember {

void Vec3::subtract(const Vec3& v1, const Vec3& v2, Vec3* dst) {
    dst->set(v1.x - v2.x, v1.y - v2.y, v1.z - v2.z);
}

void Vec3::cross(const Vec3& v) {
    cross(*this, v, this);
}

void Vec3::cross(const Vec3& v1, const Vec3& v2, Vec3* dst) {
    // The components are copied into arrays first, so dst may alias v1 or v2.
    const float a[3] = {v1.x, v1.y, v1.z};
    const float b[3] = {v2.x, v2.y, v2.z};
    float out[3];
    MathUtil::crossVec3(a, b, out);
    dst->set(out[0], out[1], out[2]);
}

float Vec3::length() const {
    return std::sqrt(lengthSquared());
}

float Vec3::distance(const Vec3& v) const {
    return (*this - v).length();
}

void Vec3::normalize() {
    float n = lengthSquared();
    // A squared length of exactly 1 needs no rescale.
    if (n == 1.0f) return;
    n = std::sqrt(n);
    // Too short to have a direction.
    if (n < 2e-37f) return;
    scale(1.0f / n);
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

} // namespace ember
