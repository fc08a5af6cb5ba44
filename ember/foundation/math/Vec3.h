/*
 * A three-float vector for positions, directions and normals. It has in-place mutators (add,
 * subtract, scale, negate) and constexpr value operators that return new vectors. The compound
 * assignments forward to the mutators.
 */
#pragma once

namespace ember {

// A plain three-float value; default construction gives zero, and nothing keeps it normalised.
class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    constexpr Vec3(const Vec3& other) = default;
    constexpr Vec3& operator=(const Vec3& other) = default;

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    // dst = v1 - v2; dst may alias either input.
    static void subtract(const Vec3& v1, const Vec3& v2, Vec3* dst);
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void negate() {
        x = -x;
        y = -y;
        z = -z;
    }

    // Not normalised: for two unit vectors it gives the cosine of the angle between them. For
    // example, (1,2,3).(4,5,6) = 32.
    constexpr float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static constexpr float dot(const Vec3& v1, const Vec3& v2) { return v1.dot(v2); }
    // this = this x v (right-handed).
    void cross(const Vec3& v);
    // dst = v1 x v2 (right-handed); dst may alias either input.
    static void cross(const Vec3& v1, const Vec3& v2, Vec3* dst);

    float length() const;
    // Avoids the sqrt, so comparing squared lengths orders vectors as their lengths would. For
    // example, (3,4,0) gives 25.
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const Vec3& v) const;
    // Scales to unit length; zero (below 2e-37) and already-unit vectors stay as they are.
    void normalize();
    Vec3 getNormalized() const;
    // An exact test: tiny nonzero components count as nonzero, unlike normalize, which leaves any
    // vector shorter than 2e-37 alone.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    // Each component is divided by s; under IEEE float rules, s = 0 yields infinities or NaN.
    constexpr Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s) {
        scale(s);
        return *this;
    }
    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 UNIT_Z;
};

// Lets the scalar stand on the left, as in 2.0f * v.
constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

// Constant-initialised inline constants, so other static initialisers may read them.
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

} // namespace ember
