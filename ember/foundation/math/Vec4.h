/*
 * A four-float vector for homogeneous coordinates, taken by Mat4::transformVector and Mat4's
 * vector product. Default construction zeroes all four components, w included, so a point must set
 * w = 1 itself.
 */
#pragma once

namespace ember {

class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr Vec4(const Vec4& other) = default;
    constexpr Vec4& operator=(const Vec4& other) = default;

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }

    // Sums all four products, w included. For example, (1,2,3,1).(1,1,1,0) = 6.
    constexpr float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    constexpr Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    constexpr Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    constexpr Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    // Exact comparison, with no tolerance.
    constexpr bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    constexpr bool operator!=(const Vec4& v) const { return !(*this == v); }
};

} // namespace ember
