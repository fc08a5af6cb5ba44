/*
 * Out-of-line Vec2 operations that need sqrt or FLT_EPSILON: length, distance, normalisation and
 * tolerant equality.
 */
#include "ember/foundation/math/Vec2.h"

#include <cfloat>
#include <cmath>

namespace ember {

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

float Vec2::distance(const Vec2& v) const {
    return std::sqrt(distanceSquared(v));
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    float n = x * x + y * y;
    // An exactly unit vector skips the sqrt and the division and is returned as an exact copy.
    if (n == 1.0f) return v;
    n = std::sqrt(n);
    // Too short to have a direction.
    if (n < 2e-37f) return v;
    v.scale(1.0f / n);
    return v;
}

bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

} // namespace ember
