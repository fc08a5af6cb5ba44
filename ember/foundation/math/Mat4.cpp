/*
 * Implements a 4x4 float matrix stored column-major in m[16]: entry (row, col) is m[col*4 + row],
 * and m[12..14] hold the translation. translate and scale fold their step in on the right, so it
 * acts on vectors before what the matrix already held. Determinant and inverse share one set of
 * 2x2 minors. The factories overwrite dst whole, except that createPerspective can leave it
 * untouched, and decompose splits a matrix back into scale, rotation and translation.
 */
#include "ember/foundation/math/Mat4.h"

#include "ember/foundation/math/MathUtil.h"
#include "ember/foundation/math/Quaternion.h"

#include <cmath>
#include <cstring>

namespace ember {

namespace {

// Below this a scale or determinant counts as zero.
constexpr float kTolerance = 2e-37f;

} // namespace

Mat4::Mat4(const float* columnMajor) {
    set(columnMajor);
}

void Mat4::set(const float* columnMajor) {
    // Copies 16 floats, so columnMajor must point at that many, in the same layout as m.
    std::memcpy(m, columnMajor, sizeof(m));
}

void Mat4::setIdentity() {
    *this = IDENTITY;
}

void Mat4::setZero() {
    *this = ZERO;
}

bool Mat4::isIdentity() const {
    return *this == IDENTITY;
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    MathUtil::multiplyMatrix(mat.m, scalar, dst->m);
}

void Mat4::multiply(const Mat4& mat) {
    multiply(*this, mat, this);
}

void Mat4::multiply(float scalar) {
    multiply(*this, scalar, this);
}

void Mat4::translate(float x, float y, float z) {
    // Only the last column changes when a translation is appended.
    for (int row = 0; row < 4; ++row)
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

void Mat4::scale(float x, float y, float z) {
    // Columns 0 to 2 are scaled; the translation column is left as it is.
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

void Mat4::transpose() {
    MathUtil::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const {
    Mat4 t(*this);
    t.transpose();
    return t;
}

namespace {

// 2x2 minors of the first two and last two rows of a 4x4 read row-major
// from a[]. The determinant and the inverse share them; reading the
// column-major storage as rows yields the transpose, whose determinant is
// the same and whose inverse is the transposed inverse, so the layout is
// consistent end to end.
struct Minors {
    // s holds the minors of the first two rows and c those of the last two, each over one pair of
    // columns. c is filled in reverse so that s[i] pairs with its complementary minor c[5 - i].
    float s[6];
    float c[6];
};

Minors minorsOf(const float* a) {
    Minors r;
    r.s[0] = a[0] * a[5] - a[4] * a[1];
    r.s[1] = a[0] * a[6] - a[4] * a[2];
    r.s[2] = a[0] * a[7] - a[4] * a[3];
    r.s[3] = a[1] * a[6] - a[5] * a[2];
    r.s[4] = a[1] * a[7] - a[5] * a[3];
    r.s[5] = a[2] * a[7] - a[6] * a[3];
    r.c[5] = a[10] * a[15] - a[14] * a[11];
    r.c[4] = a[9] * a[15] - a[13] * a[11];
    r.c[3] = a[9] * a[14] - a[13] * a[10];
    r.c[2] = a[8] * a[15] - a[12] * a[11];
    r.c[1] = a[8] * a[14] - a[12] * a[10];
    r.c[0] = a[8] * a[13] - a[12] * a[9];
    return r;
}

float determinantOf(const Minors& k) {
    // Laplace expansion along the first two rows: six products of complementary minors with the
    // expansion's signs.
    return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
           k.s[5] * k.c[0];
}

} // namespace

float Mat4::determinant() const {
    return determinantOf(minorsOf(m));
}

bool Mat4::inverse() {
    const Minors k = minorsOf(m);
    const float det = determinantOf(k);
    // A singular or near-singular matrix returns false before anything is written, so m keeps its
    // value; a scale with a zero factor has determinant 0 and fails here.
    if (std::fabs(det) <= kTolerance) return false;

    const float* a = m;
    const float* s = k.s;
    const float* c = k.c;
    float b[16];
    // b is the adjugate, each entry a signed cofactor built from one row's entries and the shared
    // minors; scaling it by 1/det below gives the inverse.
    b[0] = a[5] * c[5] - a[6] * c[4] + a[7] * c[3];
    b[1] = -a[1] * c[5] + a[2] * c[4] - a[3] * c[3];
    b[2] = a[13] * s[5] - a[14] * s[4] + a[15] * s[3];
    b[3] = -a[9] * s[5] + a[10] * s[4] - a[11] * s[3];
    b[4] = -a[4] * c[5] + a[6] * c[2] - a[7] * c[1];
    b[5] = a[0] * c[5] - a[2] * c[2] + a[3] * c[1];
    b[6] = -a[12] * s[5] + a[14] * s[2] - a[15] * s[1];
    b[7] = a[8] * s[5] - a[10] * s[2] + a[11] * s[1];
    b[8] = a[4] * c[4] - a[5] * c[2] + a[7] * c[0];
    b[9] = -a[0] * c[4] + a[1] * c[2] - a[3] * c[0];
    b[10] = a[12] * s[4] - a[13] * s[2] + a[15] * s[0];
    b[11] = -a[8] * s[4] + a[9] * s[2] - a[11] * s[0];
    b[12] = -a[4] * c[3] + a[5] * c[1] - a[6] * c[0];
    b[13] = a[0] * c[3] - a[1] * c[1] + a[2] * c[0];
    b[14] = -a[12] * s[3] + a[13] * s[1] - a[14] * s[0];
    b[15] = a[8] * s[3] - a[9] * s[1] + a[10] * s[0];
    MathUtil::multiplyMatrix(b, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 inv(*this);
    // The result of inverse() is dropped, so a singular matrix comes back as an unchanged copy
    // with no sign of the failure.
    inv.inverse();
    return inv;
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    float out[3];
    // Only the first three results are kept, and nothing is divided by w.
    MathUtil::transformVec4(m, x, y, z, w, out);
    dst->set(out[0], out[1], out[2]);
}

void Mat4::transformVector(Vec4* vector) const {
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    // The input is copied out first, so vector and dst may be the same object, which the
    // one-argument form relies on.
    const float in[4] = {vector.x, vector.y, vector.z, vector.w};
    float out[4];
    MathUtil::transformVec4(m, in, out);
    dst->set(out[0], out[1], out[2], out[3]);
}

void Mat4::transformPoint(Vec3* point) const {
    // w = 1 lets the translation column act on the point.
    transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    // The unit-quaternion formula with the components doubled once; q is not normalised here, so a
    // non-unit q gives a matrix that is not a pure rotation.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    float* r = dst->m;
    r[0] = 1.0f - yy - zz;
    r[1] = xy + wz;
    r[2] = xz - wy;
    r[3] = 0.0f;
    r[4] = xy - wz;
    r[5] = 1.0f - xx - zz;
    r[6] = yz + wx;
    r[7] = 0.0f;
    r[8] = xz + wy;
    r[9] = yz - wx;
    r[10] = 1.0f - xx - yy;
    r[11] = 0.0f;
    r[12] = 0.0f;
    r[13] = 0.0f;
    r[14] = 0.0f;
    r[15] = 1.0f;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    const Vec3 upN = up.getNormalized();
    Vec3 zaxis;
    // zaxis points from target back to eye; the axes then go in as rows, the transpose of the
    // camera's rotation, and the offsets -axis·eye carry the eye to the origin.
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upN, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* r = dst->m;
    r[0] = xaxis.x;
    r[1] = yaxis.x;
    r[2] = zaxis.x;
    r[3] = 0.0f;
    r[4] = xaxis.y;
    r[5] = yaxis.y;
    r[6] = zaxis.y;
    r[7] = 0.0f;
    r[8] = xaxis.z;
    r[9] = yaxis.z;
    r[10] = zaxis.z;
    r[11] = 0.0f;
    r[12] = -xaxis.dot(eye);
    r[13] = -yaxis.dot(eye);
    r[14] = -zaxis.dot(eye);
    r[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst) {
    // Degrees to radians with the factor of kRadiansPerDegree, halved because the field of view
    // spans both sides of the axis.
    const float halfAngle = fieldOfView * 0.017453292f * 0.5f;
    const double theta = halfAngle;
    // tan has no finite value to give at a multiple of 90 degrees; keep dst
    // rather than fill it with infinities.
    const double halfPi = static_cast<double>(1.5707963705062866f);
    // Within 1e-6 of a multiple of half pi the function returns with dst untouched: a field of
    // view of 0 gives theta 0 and stops here.
    if (std::fabs(std::fmod(theta, halfPi)) < 1e-6) return;
    // f is the cotangent of the half angle: a 90-degree field gives theta = pi/4 and f = 1.
    const float f = static_cast<float>(1.0 / std::tan(theta));
    const float depth = zFar - zNear;

    *dst = ZERO;
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    // Near to far maps to -1..1 after the divide by w, which m[11] = -1 sets to -z. With near 1
    // and far 3, m[10] = -2 and m[14] = -3, so z = -1 gives -1/1 and z = -3 gives 3/3.
    dst->m[10] = -(zNear + zFar) / depth;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear / depth;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst) {
    *dst = ZERO;
    // Each axis maps its range to -1..1: left 0 and right 100 give m[0] = 0.02 and m[12] = -1, so
    // x = 100 lands at 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

namespace {

// The rotation of three orthonormal axes (the columns of a rotation
// matrix), by the trace method.
Quaternion quaternionFromAxes(const Vec3& xaxis, const Vec3& yaxis, const Vec3& zaxis) {
    Quaternion q;
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    // trace is 4w^2 here. Where w would be near zero, the other branches work from the largest
    // diagonal entry. A 180-degree turn about x, with axes (1,0,0), (0,-1,0) and (0,0,-1), has
    // trace 0 and takes the next branch: t = 4 and s = 0.25, giving x = 1 and w, y, z = 0.
    if (trace > 1e-6f) {
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(trace)));
        q.w = 0.25f / s;
        q.x = (yaxis.z - zaxis.y) * s;
        q.y = (zaxis.x - xaxis.z) * s;
        q.z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const double t = 1.0 + xaxis.x - yaxis.y - zaxis.z;
        const float s = static_cast<float>(0.5 / std::sqrt(t));
        q.w = (yaxis.z - zaxis.y) * s;
        q.x = 0.25f / s;
        q.y = (yaxis.x + xaxis.y) * s;
        q.z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const double t = 1.0 + yaxis.y - xaxis.x - zaxis.z;
        const float s = static_cast<float>(0.5 / std::sqrt(t));
        q.w = (zaxis.x - xaxis.z) * s;
        q.x = (yaxis.x + xaxis.y) * s;
        q.y = 0.25f / s;
        q.z = (zaxis.y + yaxis.z) * s;
    } else {
        const double t = 1.0 + zaxis.z - xaxis.x - yaxis.y;
        const float s = static_cast<float>(0.5 / std::sqrt(t));
        q.w = (xaxis.y - yaxis.x) * s;
        q.x = (zaxis.x + xaxis.z) * s;
        q.y = (zaxis.y + yaxis.z) * s;
        q.z = 0.25f / s;
    }
    return q;
}

} // namespace

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    // The translation column is written whatever else was asked for; if nothing else was asked
    // for, the work stops here.
    if (translation) translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation) return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Each scale is the length of a basis column: createScale(2, 3, 4) decomposes to scale (2, 3,
    // 4) and the identity rotation.
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A reflection is carried by the z scale so the rest stays a rotation.
    if (determinant() < 0.0f) scaleZ = -scaleZ;
    if (scale) scale->set(scaleX, scaleY, scaleZ);

    if (!rotation) return true;
    // A zero scale leaves an axis with no direction, so the rotation fails; scale and translation
    // have already been written by then.
    if (scaleX < kTolerance || scaleY < kTolerance || std::fabs(scaleZ) < kTolerance) return false;

    // The normalised columns form a rotation only when the axes are at right angles; a sheared
    // matrix is not checked for.
    xaxis.scale(1.0f / scaleX);
    yaxis.scale(1.0f / scaleY);
    zaxis.scale(1.0f / scaleZ);
    *rotation = quaternionFromAxes(xaxis, yaxis, zaxis);
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 product;
    multiply(*this, mat, &product);
    return product;
}

Vec4 Mat4::operator*(const Vec4& v) const {
    Vec4 out;
    transformVector(v, &out);
    return out;
}

bool Mat4::operator==(const Mat4& mat) const {
    // Exact per element: 0 equals -0, and a matrix holding NaN never equals even itself.
    for (int i = 0; i < 16; ++i) {
        if (m[i] != mat.m[i]) return false;
    }
    return true;
}

} // namespace ember
