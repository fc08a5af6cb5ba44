#pragma once

namespace ember {

// A point or direction in the plane; positions are in design points unless a
// caller says otherwise.
class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    constexpr Vec2(const Vec2& other) = default;
    constexpr Vec2& operator=(const Vec2& other) = default;

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void add(const Vec2& v) {
        x += v.x;
        y += v.y;
    }
    void subtract(const Vec2& v) {
        x -= v.x;
        y -= v.y;
    }
    void scale(float s) {
        x *= s;
        y *= s;
    }

    float length() const;
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const;
    constexpr float distanceSquared(const Vec2& v) const {
        return (v.x - x) * (v.x - x) + (v.y - y) * (v.y - y);
    }
    constexpr float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // z of the 3-D cross product; positive when v lies counter-clockwise of this.
    constexpr float cross(const Vec2& v) const { return x * v.y - y * v.x; }

    // A unit-length copy; zero (below 2e-37) and already-unit vectors come back as they are.
    Vec2 getNormalized() const;
    // Component-wise within FLT_EPSILON; use == for exact comparison.
    bool equals(const Vec2& v) const;

    constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    constexpr Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        subtract(v);
        return *this;
    }
    Vec2& operator*=(float s) {
        scale(s);
        return *this;
    }
    constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_CENTRE;
    static const Vec2 ANCHOR_TOP_LEFT;
};

constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

// Constant-initialised so other static initialisers may read them.
inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_CENTRE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};

} // namespace ember
