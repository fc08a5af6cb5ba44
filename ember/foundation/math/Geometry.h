#pragma once

#include "ember/foundation/math/Vec2.h"

namespace ember {

// Width and height in design points unless a caller says otherwise.
class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size(const Size& other) = default;
    constexpr Size& operator=(const Size& other) = default;
    constexpr explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    constexpr Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    constexpr Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    constexpr Size operator*(float a) const { return Size(width * a, height * a); }
    // No check for zero: a zero divisor gives IEEE infinities or NaN.
    constexpr Size operator/(float a) const { return Size(width / a, height / a); }
    constexpr bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    constexpr bool operator!=(const Size& s) const { return !(*this == s); }
    constexpr explicit operator Vec2() const { return Vec2(width, height); }

    // Width and height each within FLT_EPSILON.
    bool equals(const Size& s) const;

    static const Size ZERO;
};

// An axis-aligned rectangle: origin is the corner of least x and y. Negative
// sizes are not normalised.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() : origin(), size() {}
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    constexpr Rect(const Rect& other) = default;
    constexpr Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height) {
        origin.set(x, y);
        size.setSize(width, height);
    }

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    // Origins by Vec2::equals, sizes within FLT_EPSILON.
    bool equals(const Rect& rect) const;
    // Edges belong to the rectangle, including the corner (maxX, maxY).
    bool containsPoint(const Vec2& point) const;
    // True when the two overlap or touch along an edge.
    bool intersectsRect(const Rect& rect) const;
    // The smallest rectangle holding both.
    Rect unionWithRect(const Rect& rect) const;

    constexpr bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    constexpr bool operator!=(const Rect& r) const { return !(*this == r); }

    static const Rect ZERO;
};

// Constant-initialised so other static initialisers may read them.
inline constexpr Size Size::ZERO{0.0f, 0.0f};
inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace ember
