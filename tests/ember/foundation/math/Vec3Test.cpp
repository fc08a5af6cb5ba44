/*
 * Checks the Vec3 value type and its neighbours Plane and Vec4, covering default construction at
 * compile time, right-handed cross products, aliasing of the destination with an input,
 * normalisation and component arithmetic. The static and in-place forms of each operation are
 * compared against the same expected values.
 */
#include "ember/foundation/math/Vec3.h"

#include "ember/foundation/math/Plane.h"
#include "ember/foundation/math/Vec4.h"
#include "tests/ember/foundation/math/MathExpect.h"

#include <gtest/gtest.h>

using ember::Vec3;

static_assert(Vec3() == Vec3(0.0f, 0.0f, 0.0f));
// A default Plane has the +z normal and zero distance, and this is checked at compile time.
static_assert(ember::Plane().normal == Vec3(0.0f, 0.0f, 1.0f) && ember::Plane().distance == 0.0f);
static_assert(ember::Vec4() == ember::Vec4(0.0f, 0.0f, 0.0f, 0.0f));

// The first three rows cycle x, y and z, and the fourth swaps an order to get -z. (1,2,3)x(4,5,6)
// is (2*6-3*5, 3*4-1*6, 1*5-2*4), which is (-3,6,-3). Parallel inputs give zero.
TEST(Vec3Test, CrossIsRightHanded) {
    struct Case {
        Vec3 a;
        Vec3 b;
        Vec3 product;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 dst;
        Vec3::cross(c.a, c.b, &dst);
        EXPECT_EQ(dst, c.product);
        Vec3 inPlace = c.a;
        inPlace.cross(c.b);
        EXPECT_EQ(inPlace, c.product);
    }
}

// Writing into an input works only if every component is computed before any is stored. Otherwise
// the later components would read overwritten values.
TEST(Vec3Test, DestinationMayAliasAnInput) {
    Vec3 a(1, 2, 3);
    Vec3::cross(a, Vec3(4, 5, 6), &a);
    EXPECT_EQ(a, Vec3(-3, 6, -3));

    Vec3 b(5, 5, 5);
    Vec3::subtract(b, Vec3(1, 2, 3), &b);
    EXPECT_EQ(b, Vec3(4, 3, 2));
}

// (0,3,4) has length 5. Zero and the 1e-38 vector come back unchanged rather than as NaN.
TEST(Vec3Test, NormalizeLeavesZeroAndUnitVectorsAlone) {
    struct Case {
        Vec3 in;
        Vec3 out;
    } cases[] = {
        {{0, 3, 4}, {0, 0.6f, 0.8f}}, {{-2, 0, 0}, {-1, 0, 0}},         {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 0}},       {{1e-38f, 0, 0}, {1e-38f, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        v.normalize();
        mathtest::expectNear(v, c.out);
        mathtest::expectNear(c.in.getNormalized(), c.out);
    }
}

TEST(Vec3Test, ComponentOperations) {
    Vec3 v(1, 2, 3);
    v.add(Vec3(1, 1, 1));
    v.subtract(Vec3(0, 1, 2));
    v.scale(2.0f);
    // Trace: (1,2,3) plus (1,1,1) gives (2,3,4), minus (0,1,2) gives (2,2,2), and doubled that is
    // (4,4,4).
    EXPECT_EQ(v, Vec3(4, 4, 4));
    v.negate();
    EXPECT_EQ(v, Vec3(-4, -4, -4));
    // The dot product is 4 - 10 + 18, which is 12. Then 4 + 9 + 36 is 49, whose root is 7.
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).dot(Vec3(4, -5, 6)), 12.0f);
    EXPECT_FLOAT_EQ(Vec3(2, 3, 6).length(), 7.0f);
    EXPECT_FLOAT_EQ(Vec3(2, 3, 6).lengthSquared(), 49.0f);
    // The point's z of 3 against the +z normal, plus the distance of -2, gives 1.
    EXPECT_FLOAT_EQ(ember::Plane(Vec3(0, 0, 1), -2.0f).dist(Vec3(5, 5, 3)), 1.0f);
}
