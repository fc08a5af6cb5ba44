#pragma once

#include "ember/foundation/math/Vec3.h"
#include "ember/foundation/math/Vec4.h"

namespace ember {

class Quaternion;

// A 4x4 float matrix stored column-major: m[i] is row i % 4 of column i / 4,
// so an affine translation sits in m[12], m[13], m[14]. Points are column
// vectors multiplied on the right, and A * B applies B first.
class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    constexpr Mat4(const Mat4& other) = default;
    constexpr Mat4& operator=(const Mat4& other) = default;
    // Copies 16 floats in column-major order.
    explicit Mat4(const float* columnMajor);

    void set(const float* columnMajor);
    void set(const Mat4& other) { *this = other; }
    void setIdentity();
    void setZero();
    bool isIdentity() const;

    // dst = m1 * m2; dst may alias either input.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // dst = mat * scalar, element by element.
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    // this = this * mat.
    void multiply(const Mat4& mat);
    void multiply(float scalar);

    // this = this * translation(x, y, z).
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }
    // this = this * scale(x, y, z).
    void scale(float s) { scale(s, s, s); }
    void scale(float x, float y, float z);
    // this = this * rotation(q).
    void rotate(const Quaternion& q);
    // this = this * rotation about z by angle radians (counter-clockwise seen from +z).
    void rotateZ(float angle);

    void transpose();
    Mat4 getTransposed() const;
    float determinant() const;
    // Inverts in place; false, with the matrix untouched, when |det| <= 2e-37.
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix is singular.
    Mat4 getInversed() const;

    // dst = first three components of M * (x, y, z, w); no division by w.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;
    // M * (point, 1), the w component dropped.
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;

    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& t, Mat4* dst) { createTranslation(t.x, t.y, t.z, dst); }
    static void createScale(float x, float y, float z, Mat4* dst);
    // The rotation of q by the unit-quaternion formula; q is not normalised first.
    static void createRotation(const Quaternion& q, Mat4* dst);
    // Rotation about z by angle radians (counter-clockwise seen from +z).
    static void createRotationZ(float angle, Mat4* dst);
    // Right-handed view matrix looking from eye at target.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // OpenGL clip space (depth -1..1); fieldOfView in degrees. A field of view
    // that is a multiple of 180 degrees (0 included) leaves dst untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Mat4* dst);

    // Splits into scale, rotation and translation; each output may be null.
    // False when a rotation is asked for and a scale is degenerate (then the
    // rotation is not written).
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;
    void getScale(Vec3* scale) const { decompose(scale, nullptr, nullptr); }
    void getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const;
    // Exact element-wise comparison.
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

private:
    struct ZeroTag {};
    constexpr explicit Mat4(ZeroTag) : m{} {}
};

// Constant-initialised so other static initialisers may read them.
inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{Mat4::ZeroTag{}};

} // namespace ember
