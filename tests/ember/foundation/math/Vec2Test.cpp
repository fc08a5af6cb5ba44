/*
 * Checks the Vec2 constants at compile time, then runs table-driven gtest cases over its
 * comparison, normalisation, in-place arithmetic and length and product methods. Each table case
 * is traced with its inputs so a failing row can be identified, and each expected value is worked
 * out by hand.
 */
#include "ember/foundation/math/Vec2.h"

#include "tests/ember/foundation/math/MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>

using ember::Vec2;

// Compile-time evaluation proves the constants are constant-initialised, so
// other static initialisers can read them.
static_assert(Vec2::ZERO == Vec2(0.0f, 0.0f));
static_assert(Vec2::ANCHOR_CENTRE == Vec2(0.5f, 0.5f));
static_assert(Vec2::ANCHOR_TOP_LEFT == Vec2(0.0f, 1.0f));
static_assert(Vec2() == Vec2::ZERO);

// FLT_EPSILON is about 1.19e-7, so offsets of 1e-8 and 1e-7 must compare equal while 2e-7 and 1e-6
// must not. Checking both argument orders shows that the tolerance is symmetric.
TEST(Vec2Test, EqualsToleratesLessThanFloatEpsilonPerComponent) {
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equal;
    } cases[] = {
        {{0.0f, 0.0f}, {1e-8f, 0.0f}, true},  {{0.0f, 0.0f}, {1e-6f, 0.0f}, false},
        {{0.0f, 0.0f}, {0.0f, 1e-7f}, true},  {{0.0f, 0.0f}, {0.0f, 2e-7f}, false},
        {{3.0f, -4.0f}, {3.0f, -4.0f}, true}, {{3.0f, -4.0f}, {-3.0f, -4.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.a.x << "," << c.a.y << ") vs (" << c.b.x << "," << c.b.y << ")");
        EXPECT_EQ(c.a.equals(c.b), c.equal);
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

// The 3-4 case has length 5 and becomes (0.6, 0.8). The NaN check catches any result that divided
// by a zero or underflowing length, including for the 1e-38 input.
TEST(Vec2Test, GetNormalizedScalesToUnitLengthAndLeavesZeroAlone) {
    struct Case {
        Vec2 in;
        Vec2 out;
    } cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{0.0f, -5.0f}, {0.0f, -1.0f}},
        {{1.0f, 0.0f}, {1.0f, 0.0f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        // Too short to have a direction: returned as it is.
        {{1e-38f, 0.0f}, {1e-38f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.in.x << "," << c.in.y << ")");
        const Vec2 n = c.in.getNormalized();
        mathtest::expectNear(n, c.out);
        EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y));
    }
}

// Trace: (1,2) plus (3,5) gives (4,7), minus (1,1) gives (3,6), and halving gives (1.5,3), whose
// negation is checked next.
TEST(Vec2Test, InPlaceOperationsMatchOperators) {
    Vec2 v(1.0f, 2.0f);
    v.add(Vec2(3.0f, 5.0f));
    EXPECT_EQ(v, Vec2(1.0f, 2.0f) + Vec2(3.0f, 5.0f));
    v.subtract(Vec2(1.0f, 1.0f));
    EXPECT_EQ(v, Vec2(3.0f, 6.0f));
    v.scale(0.5f);
    EXPECT_EQ(v, Vec2(3.0f, 6.0f) * 0.5f);
    EXPECT_EQ(-v, Vec2(-1.5f, -3.0f));
    EXPECT_NE(v, Vec2::ZERO);
}

// The distance from (1,1) to (4,5) has the same deltas of 3 and 4 as a, so it is 5. The dot
// product with (-4,3) is -12 + 12, which is 0. The cross of the x and y unit vectors is +1.
TEST(Vec2Test, LengthsDistanceAndProducts) {
    const Vec2 a(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(a.length(), 5.0f);
    EXPECT_FLOAT_EQ(a.lengthSquared(), 25.0f);
    EXPECT_FLOAT_EQ(Vec2(1.0f, 1.0f).distance(Vec2(4.0f, 5.0f)), 5.0f);
    EXPECT_FLOAT_EQ(a.dot(Vec2(-4.0f, 3.0f)), 0.0f);
    EXPECT_FLOAT_EQ(Vec2(1.0f, 0.0f).cross(Vec2(0.0f, 1.0f)), 1.0f);
}
