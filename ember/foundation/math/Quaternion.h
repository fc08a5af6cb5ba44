#pragma once

namespace ember {

class Mat4;

// A rotation; w is the scalar part. Not kept normalised: callers that build
// one from components own its length.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

    // The rotation part of m; dst is left alone when m has a degenerate scale.
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    constexpr bool operator==(const Quaternion& q) const {
        return x == q.x && y == q.y && z == q.z && w == q.w;
    }
    constexpr bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion IDENTITY;
};

inline constexpr Quaternion Quaternion::IDENTITY{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace ember
