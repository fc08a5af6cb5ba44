/*
 * Out-of-line Size and Rect operations: tolerant comparison, point containment, overlap and union,
 * each reading edges through the getMin and getMax accessors.
 */
#include "ember/foundation/math/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ember {

bool Size::equals(const Size& s) const {
    // FLT_EPSILON, about 1.2e-7, is an absolute bound. From 1 upward, where neighbouring floats
    // are at least that far apart, this is an exact comparison; at 1000 neighbours lie 6.1e-5
    // apart.
    return std::fabs(width - s.width) < FLT_EPSILON && std::fabs(height - s.height) < FLT_EPSILON;
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const {
    // Uses strict comparisons, so rectangles whose edges meet still count as intersecting.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

Rect Rect::unionWithRect(const Rect& rect) const {
    // Either rectangle may have a negative size, so take the extremes of all
    // four edges rather than trusting min and max.
    const float left = std::min({getMinX(), getMaxX(), rect.getMinX(), rect.getMaxX()});
    const float right = std::max({getMinX(), getMaxX(), rect.getMinX(), rect.getMaxX()});
    const float bottom = std::min({getMinY(), getMaxY(), rect.getMinY(), rect.getMaxY()});
    const float top = std::max({getMinY(), getMaxY(), rect.getMinY(), rect.getMaxY()});
    return Rect(left, bottom, right - left, top - bottom);
}

} // namespace ember
