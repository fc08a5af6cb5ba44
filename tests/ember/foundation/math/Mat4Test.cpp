/*
 * Checks the 4x4 matrix: storage layout, product order, the appending helpers, transpose,
 * determinant, inverse, vector transforms, perspective, orthographic and look-at builders,
 * decomposition and rotation extraction. The anonymous-namespace helpers wrap the create*
 * out-parameter builders, and trs() combines them into a general matrix used as the main test
 * input. Products follow the column-vector convention: in A*B, B acts on the point first. Paths
 * that must leave a matrix unchanged are checked with memcmp, so even a rounding drift fails.
 */
#include "ember/foundation/math/Mat4.h"

#include "ember/foundation/math/Quaternion.h"
#include "tests/ember/foundation/math/MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using ember::Mat4;
using ember::Quaternion;
using ember::Vec3;
using ember::Vec4;

namespace {

constexpr float kPi = 3.14159265358979f;

// Checked at compile time, so IDENTITY must be a constant expression.
static_assert(Mat4::IDENTITY.m[0] == 1 && Mat4::IDENTITY.m[5] == 1 && Mat4::IDENTITY.m[10] == 1 &&
              Mat4::IDENTITY.m[15] == 1 && Mat4::IDENTITY.m[12] == 0);

// Builds the unit quaternion (axis*sin(t/2), cos(t/2)). The axis is normalised first, so callers
// may pass axes like (1,2,3).
Quaternion axisAngle(const Vec3& axis, float radians) {
    const Vec3 n = axis.getNormalized();
    const float s = std::sin(radians * 0.5f);
    return Quaternion(n.x * s, n.y * s, n.z * s, std::cos(radians * 0.5f));
}

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

Mat4 scaling(float x, float y, float z) {
    Mat4 m;
    Mat4::createScale(x, y, z, &m);
    return m;
}

Mat4 rotation(const Quaternion& q) {
    Mat4 m;
    Mat4::createRotation(q, &m);
    return m;
}

Vec3 apply(const Mat4& m, const Vec3& p) {
    Vec3 out;
    m.transformPoint(p, &out);
    return out;
}

// A matrix with distinct entries and a well-conditioned inverse.
Mat4 trs() {
    // Rotation and translation have determinant 1, so the determinant of trs() is 2*0.5*3 = 3, as
    // the Determinant test expects.
    return translation(5, -3, 2) * rotation(axisAngle(Vec3(1, 2, 3), 0.7f)) * scaling(2, 0.5f, 3);
}

} // namespace

TEST(Mat4Test, DefaultIsIdentityAndStorageIsColumnMajor) {
    EXPECT_EQ(Mat4(), Mat4::IDENTITY);
    EXPECT_TRUE(Mat4().isIdentity());
    const Mat4 t = translation(7, 8, 9);
    // The translation sits in m[12..14], the fourth column in column-major storage.
    EXPECT_EQ(t.m[12], 7.0f);
    EXPECT_EQ(t.m[13], 8.0f);
    EXPECT_EQ(t.m[14], 9.0f);
    // ZERO is zero everywhere, including m[15], where IDENTITY has 1.
    EXPECT_EQ(Mat4::ZERO.m[15], 0.0f);
}

TEST(Mat4Test, ProductAppliesRightOperandFirst) {
    const Mat4 t = translation(10, 0, 0);
    const Mat4 s = scaling(2, 2, 2);
    // t*s scales (1,0,0) to 2 and then moves it to 12. s*t moves it to 11 and then scales it to
    // 22.
    mathtest::expectNear(apply(t * s, Vec3(1, 0, 0)), Vec3(12, 0, 0));
    mathtest::expectNear(apply(s * t, Vec3(1, 0, 0)), Vec3(22, 0, 0));

    Mat4 dst;
    Mat4::multiply(t, s, &dst);
    EXPECT_EQ(dst, t * s);
    Mat4 inPlace = t;
    inPlace.multiply(s);
    EXPECT_EQ(inPlace, t * s);
}

TEST(Mat4Test, MultiplyDestinationMayAliasAnInput) {
    const Mat4 a = trs();
    const Mat4 b = rotation(axisAngle(Vec3(0, 1, 0), 1.1f)) * translation(1, 2, 3);
    const Mat4 expected = a * b;
    Mat4 left = a;
    // The destination is also an input, and the result must match the non-aliased product bit for
    // bit.
    Mat4::multiply(left, b, &left);
    EXPECT_EQ(left, expected);
    Mat4 right = b;
    Mat4::multiply(a, right, &right);
    EXPECT_EQ(right, expected);
}

TEST(Mat4Test, AppendingHelpersMatchProducts) {
    const Mat4 base = trs();
    const Quaternion q = axisAngle(Vec3(1, 0, 1), 0.4f);

    Mat4 m = base;
    // Each helper multiplies on the right, so its operation acts before the existing matrix.
    m.translate(1, -2, 3);
    mathtest::expectNear(m, base * translation(1, -2, 3));
    m = base;
    m.scale(2, 3, 4);
    mathtest::expectNear(m, base * scaling(2, 3, 4));
    m = base;
    m.rotate(q);
    mathtest::expectNear(m, base * rotation(q));
    m = base;
    m.rotateZ(0.3f);
    mathtest::expectNear(m, base * rotation(axisAngle(Vec3(0, 0, 1), 0.3f)));
    m = base;
    // The scalar multiply scales all 16 elements, including the translation and m[15].
    m.multiply(2.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], base.m[i] * 2.0f);
}

TEST(Mat4Test, RotationZTurnsCounterClockwiseInRadians) {
    Mat4 r;
    Mat4::createRotationZ(kPi / 2, &r);
    mathtest::expectNear(apply(r, Vec3(1, 0, 0)), Vec3(0, 1, 0));
    mathtest::expectNear(r, rotation(axisAngle(Vec3(0, 0, 1), kPi / 2)));
}

TEST(Mat4Test, TransposeSwapsRowsAndColumns) {
    Mat4 m = trs();
    const Mat4 original = m;
    m.transpose();
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(m.m[col * 4 + row], original.m[row * 4 + col]);
    }
    EXPECT_EQ(m.getTransposed(), original);
}

TEST(Mat4Test, Determinant) {
    // Triangular matrices have the product of the diagonal as determinant;
    // swapping two columns flips its sign.
    const float upper[16] = {2, 0, 0, 0, 7, 3, 0, 0, -1, 5, 4, 0, 9, 8, 6, 0.5f};
    const float swapped[16] = {7, 3, 0, 0, 2, 0, 0, 0, -1, 5, 4, 0, 9, 8, 6, 0.5f};
    struct Case {
        Mat4 m;
        float det;
    } cases[] = {
        {Mat4::IDENTITY, 1.0f}, {scaling(2, 3, 4), 24.0f}, {Mat4(upper), 12.0f}, {Mat4(swapped), -12.0f},
        {trs(), 3.0f},          {Mat4::ZERO, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.m.determinant(), c.det, 1e-4f);
}

TEST(Mat4Test, InverseRoundTripsToIdentity) {
    const float upper[16] = {2, 0, 0, 0, 7, 3, 0, 0, -1, 5, 4, 0, 9, 8, 6, 0.5f};
    Mat4 projection;
    // The field of view is in degrees, as the 90-degree case below shows.
    Mat4::createPerspective(60, 1.5f, 1, 100, &projection);
    const Mat4 cases[] = {trs(), Mat4(upper), projection, translation(-4, 5, 6)};
    for (const Mat4& original : cases) {
        Mat4 inv = original;
        ASSERT_TRUE(inv.inverse());
        mathtest::expectNear(original * inv, Mat4::IDENTITY, 1e-4f);
        mathtest::expectNear(inv * original, Mat4::IDENTITY, 1e-4f);
        // getInversed must give exactly what inverse() gives in place.
        EXPECT_EQ(original.getInversed(), inv);
    }
}

TEST(Mat4Test, SingularInverseFailsAndLeavesMatrixUnchanged) {
    Mat4 zeroColumn = trs();
    // Clearing the second column makes the determinant zero.
    zeroColumn.m[4] = zeroColumn.m[5] = zeroColumn.m[6] = zeroColumn.m[7] = 0.0f;
    Mat4 equalColumns = trs();
    // Copying column 0 over column 2 makes two columns equal, so the matrix is singular.
    std::memcpy(&equalColumns.m[8], &equalColumns.m[0], 4 * sizeof(float));
    const Mat4 cases[] = {zeroColumn, equalColumns, Mat4::ZERO,
                          // Determinant 1e-39, inside the tolerance of 2e-37.
                          scaling(1e-13f, 1e-13f, 1e-13f)};
    for (const Mat4& original : cases) {
        Mat4 m = original;
        EXPECT_FALSE(m.inverse());
        EXPECT_EQ(std::memcmp(m.m, original.m, sizeof(m.m)), 0);
        const Mat4 copy = original.getInversed();
        EXPECT_EQ(std::memcmp(copy.m, original.m, sizeof(copy.m)), 0);
    }
}

// With w=0 the translation drops out: 2*(1,1,1) = (2,2,2). With w=2 it is added twice: (2+2, 2+4,
// 2+6) = (4,6,8), and no divide by w follows.
TEST(Mat4Test, TransformVectorDoesNotDivideByW) {
    const Mat4 m = translation(1, 2, 3) * scaling(2, 2, 2);
    Vec3 v3;
    m.transformVector(1, 1, 1, 0, &v3);
    EXPECT_EQ(v3, Vec3(2, 2, 2));
    m.transformVector(1, 1, 1, 2, &v3);
    EXPECT_EQ(v3, Vec3(4, 6, 8));

    Vec4 v4(1, 1, 1, 2);
    m.transformVector(&v4);
    EXPECT_EQ(v4, Vec4(4, 6, 8, 2));
    Vec4 out;
    m.transformVector(Vec4(1, 0, 0, 1), &out);
    // (1,0,0,1) scales to (2,0,0) and moves by (1,2,3), giving (3,2,3,1).
    EXPECT_EQ(out, Vec4(3, 2, 3, 1));
    EXPECT_EQ(m * Vec4(1, 0, 0, 1), out);
}

TEST(Mat4Test, PerspectiveFillsTheClipSpaceProjection) {
    Mat4 m;
    // Filling with 9 first shows the builder writes every element, zeros included.
    std::fill(std::begin(m.m), std::end(m.m), 9.0f);
    // With fov 90 the focal factor is 1, so m[0] = 1/2. With near 1 and far 3, m[10] = (3+1)/(1-3)
    // = -2 and m[14] = 2*3*1/(1-3) = -3.
    Mat4::createPerspective(90, 2, 1, 3, &m);
    float expected[16] = {};
    expected[0] = 0.5f;
    expected[5] = 1.0f;
    expected[10] = -2.0f;
    expected[11] = -1.0f;
    expected[14] = -3.0f;
    mathtest::expectNear(m, Mat4(expected));

    // Near and far planes land on depth -1 and 1 after the divide by w.
    Vec4 nearPoint = m * Vec4(0, 0, -1, 1);
    Vec4 farPoint = m * Vec4(0, 0, -3, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(Mat4Test, PerspectiveOfDegenerateAngleLeavesDestinationUntouched) {
    // Half of each angle is a multiple of 90 degrees. For each one the destination must stay
    // bit-identical.
    for (float fov : {0.0f, 180.0f, 360.0f, -180.0f}) {
        SCOPED_TRACE(fov);
        Mat4 m = trs();
        const Mat4 before = m;
        Mat4::createPerspective(fov, 1.5f, 1, 100, &m);
        EXPECT_EQ(std::memcmp(m.m, before.m, sizeof(m.m)), 0);
    }
}

TEST(Mat4Test, OrthographicMapsTheBoxOntoClipSpace) {
    Mat4 m;
    // m[10] = -2/(1024+1024) = -1/1024 and m[14] = -(1024-1024)/2048 = 0. A point at z = -1024
    // therefore maps to depth 1.
    Mat4::createOrthographicOffCenter(0, 960, 0, 540, -1024, 1024, &m);
    float expected[16] = {};
    expected[0] = 2.0f / 960;
    expected[5] = 2.0f / 540;
    expected[10] = -1.0f / 1024;
    expected[12] = -1.0f;
    expected[13] = -1.0f;
    expected[14] = 0.0f;
    expected[15] = 1.0f;
    // A tighter tolerance is used because the entries, such as 2/960, are small.
    mathtest::expectNear(m, Mat4(expected), 1e-7f);
    mathtest::expectNear(apply(m, Vec3(960, 540, -1024)), Vec3(1, 1, 1));
    mathtest::expectNear(apply(m, Vec3(0, 0, 1024)), Vec3(-1, -1, -1));
}

TEST(Mat4Test, LookAtPutsTheEyeAtTheOriginFacingMinusZ) {
    struct Case {
        Vec3 eye;
        Vec3 target;
        Vec3 up;
    } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
        {{10, 0, 0}, {0, 0, 0}, {0, 2, 0}},
        {{480, 270, 467}, {480, 270, 0}, {0, 1, 0}},
        {{1, 2, 3}, {-4, 0, 1}, {0.2f, 1, -0.1f}},
    };
    for (const Case& c : cases) {
        Mat4 view;
        Mat4::createLookAt(c.eye, c.target, c.up, &view);
        Mat4 fromFloats;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
                           c.up.z, &fromFloats);
        EXPECT_EQ(view, fromFloats);

        const float range = (c.target - c.eye).length();
        mathtest::expectNear(apply(view, c.eye), Vec3(0, 0, 0), 1e-3f);
        mathtest::expectNear(apply(view, c.target), Vec3(0, 0, -range), 1e-3f);
        // Up only has to point toward +y in view space, not to map exactly onto the y axis.
        EXPECT_GT(apply(view, c.eye + c.up).y, 0.0f);
        EXPECT_NEAR(view.m[3], 0.0f, 0.0f);
        EXPECT_EQ(view.m[15], 1.0f);
    }
    Mat4 simple;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &simple);
    // With the eye on +z looking at the origin, the view is just a shift of -10 along z.
    mathtest::expectNear(simple, translation(0, 0, -10));
}

TEST(Mat4Test, DecomposeRecoversScaleRotationAndTranslation) {
    const Quaternion q = axisAngle(Vec3(1, 2, 3), 0.7f);
    // The same product as trs(), built here so the expected quaternion is at hand.
    const Mat4 m = translation(5, -3, 2) * rotation(q) * scaling(2, 0.5f, 3);
    Vec3 scale, translationOut;
    Quaternion rotationOut;
    ASSERT_TRUE(m.decompose(&scale, &rotationOut, &translationOut));
    mathtest::expectNear(scale, Vec3(2, 0.5f, 3));
    mathtest::expectNear(translationOut, Vec3(5, -3, 2));
    mathtest::expectSameRotation(rotationOut, q);

    // With every output null, decompose still reports success.
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4Test, DecomposeGivesNegativeZScaleForNegativeDeterminant) {
    const Mat4 cases[] = {scaling(1, 1, -2), scaling(-3, 1, 1),
                          rotation(axisAngle(Vec3(0, 1, 0), 0.5f)) * scaling(2, -1, 1)};
    for (const Mat4& m : cases) {
        ASSERT_LT(m.determinant(), 0.0f);
        Vec3 scale;
        Quaternion q;
        EXPECT_TRUE(m.decompose(&scale, &q, nullptr));
        EXPECT_GT(scale.x, 0.0f);
        EXPECT_GT(scale.y, 0.0f);
        EXPECT_LT(scale.z, 0.0f);
        // What is left once the scale is divided out is a proper rotation.
        mathtest::expectNear(rotation(q) * scaling(scale.x, scale.y, scale.z), m);
    }
}

TEST(Mat4Test, DecomposeFailsForDegenerateScaleWithoutWritingRotation) {
    // A scale of 1e-38 counts as degenerate, just as an exact zero does.
    const Mat4 cases[] = {scaling(0, 1, 1), scaling(1, 0, 1), scaling(1, 1, 0), scaling(1, 1, 1e-38f)};
    for (const Mat4& m : cases) {
        Quaternion q(1, 2, 3, 4);
        Vec3 scale(9, 9, 9), t(9, 9, 9);
        EXPECT_FALSE(m.decompose(&scale, &q, &t));
        EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
        // Even on failure the translation is written, here (0,0,0), while the rotation is not.
        EXPECT_EQ(t, Vec3(0, 0, 0));
        // The scale is written as well.
        EXPECT_NE(scale, Vec3(9, 9, 9));
        // Asking for the scale alone still succeeds.
        EXPECT_TRUE(m.decompose(&scale, nullptr, nullptr));
    }
}

TEST(Mat4Test, RotationRoundTripsThroughEveryBranchOfTheTraceMethod) {
    // Small angles take the trace branch; half turns about each axis take the
    // largest-diagonal branches.
    const Quaternion cases[] = {
        axisAngle(Vec3(0, 0, 1), 0.3f),      axisAngle(Vec3(1, 1, 0), 2.0f),
        axisAngle(Vec3(1, 0, 0), kPi),       axisAngle(Vec3(0, 1, 0), kPi),
        axisAngle(Vec3(0, 0, 1), kPi),       axisAngle(Vec3(1, 0.2f, 0.1f), kPi),
        axisAngle(Vec3(0.1f, 1, 0.2f), kPi), axisAngle(Vec3(0.1f, 0.2f, 1), kPi),
    };
    for (const Quaternion& q : cases) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        const Mat4 m = rotation(q);
        Quaternion out;
        ASSERT_TRUE(m.getRotation(&out));
        mathtest::expectSameRotation(out, q);
        Quaternion viaQuaternion;
        Quaternion::createFromRotationMatrix(m, &viaQuaternion);
        // Extracting through Quaternion must give exactly the same quaternion as getRotation.
        EXPECT_EQ(viaQuaternion, out);
    }
}

TEST(Mat4Test, CreateRotationDoesNotNormaliseTheQuaternion) {
    // A quaternion of length 2 scales the result by up to 4 instead of
    // being quietly corrected.
    Mat4 m;
    Mat4::createRotation(Quaternion(0, 0, 2, 0), &m);
    // The x diagonal is 1 - 2*(y*y + z*z) = 1 - 2*4 = -7. The z diagonal is 1 - 2*(x*x + y*y) = 1.
    EXPECT_FLOAT_EQ(m.m[0], -7.0f);
    EXPECT_FLOAT_EQ(m.m[5], -7.0f);
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
}
