/*
 * Checks the Size and Rect value types. It covers arithmetic, the near-equality test, edge
 * getters, point containment, intersection and union. A Rect is built from x, y, width and height.
 * Its edge getters add the size to the origin as given, so a negative size puts the max edge below
 * the min edge. Union, by contrast, reaches the outer edges of both rects. Float edge cases are
 * probed with IEEE division and with std::nextafter one step past an edge.
 */
#include "ember/foundation/math/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using ember::Rect;
using ember::Size;
using ember::Vec2;

static_assert(Size::ZERO == Size(0, 0));
static_assert(Rect::ZERO == Rect(0, 0, 0, 0));
static_assert(Rect() == Rect::ZERO);

TEST(SizeTest, Arithmetic) {
    const Size a(10, 4);
    EXPECT_EQ(a + Size(1, 2), Size(11, 6));
    EXPECT_EQ(a - Size(1, 2), Size(9, 2));
    EXPECT_EQ(a * 0.5f, Size(5, 2));
    EXPECT_EQ(a / 2.0f, Size(5, 2));
    Size b;
    b.setSize(3, 7);
    EXPECT_EQ(b, Size(3, 7));
}

TEST(SizeTest, DivisionByZeroFollowsIeee) {
    // 1/0 is infinity and 0/0 is NaN, so no guard against a zero divisor is expected.
    const Size s = Size(1, 0) / 0.0f;
    EXPECT_TRUE(std::isinf(s.width));
    EXPECT_TRUE(std::isnan(s.height));
}

// Float epsilon is about 1.2e-7, so 1e-8 is inside the tolerance and 1e-6 is outside it.
TEST(SizeTest, EqualsToleratesLessThanFloatEpsilon) {
    EXPECT_TRUE(Size(0, 0).equals(Size(1e-8f, -1e-8f)));
    EXPECT_FALSE(Size(0, 0).equals(Size(1e-6f, 0)));
    EXPECT_FALSE(Size(0, 0).equals(Size(0, 1e-6f)));
}

TEST(RectTest, EdgesDoNotNormaliseNegativeSizes) {
    // A width of -4 gives maxX = 10 - 4 = 6 and midX = 10 - 2 = 8. The height 6 gives maxY 26 and
    // midY 23.
    const Rect r(10, 20, -4, 6);
    EXPECT_EQ(r.getMinX(), 10.0f);
    EXPECT_EQ(r.getMaxX(), 6.0f);
    EXPECT_EQ(r.getMinY(), 20.0f);
    EXPECT_EQ(r.getMaxY(), 26.0f);
    EXPECT_EQ(r.getMidX(), 8.0f);
    EXPECT_EQ(r.getMidY(), 23.0f);
}

TEST(RectTest, ContainsPointIncludesAllFourEdges) {
    const Rect r(10, 20, 30, 40);
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {
        {{25, 40}, true},
        {{10, 20}, true},
        {{40, 20}, true},
        {{10, 60}, true},
        {{40, 60}, true},
        {{10, 35}, true},
        {{40, 35}, true},
        {{25, 20}, true},
        {{25, 60}, true},
        {{std::nextafter(10.0f, 0.0f), 30}, false},
        {{std::nextafter(40.0f, 100.0f), 30}, false},
        {{25, std::nextafter(20.0f, 0.0f)}, false},
        {{25, std::nextafter(60.0f, 100.0f)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << "," << c.p.y << ")");
        EXPECT_EQ(r.containsPoint(c.p), c.inside);
    }
}

TEST(RectTest, EqualsComparesWithinFloatEpsilon) {
    const Rect r(1, 2, 3, 4);
    EXPECT_TRUE(r.equals(Rect(1 + 1e-8f, 2, 3, 4 - 1e-8f)));
    EXPECT_FALSE(r.equals(Rect(1, 2 + 1e-6f, 3, 4)));
    EXPECT_FALSE(r.equals(Rect(1, 2, 3 + 1e-6f, 4)));
}

TEST(RectTest, IntersectsIncludesTouchingEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool intersects;
    } cases[] = {
        {{5, 5, 10, 10}, true}, {{2, 2, 1, 1}, true},   {{10, 0, 5, 5}, true},
        {{-5, -5, 5, 5}, true}, {{11, 0, 5, 5}, false}, {{0, -6, 5, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects);
        // Both orders are checked so the test is symmetric.
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects);
    }
}

TEST(RectTest, UnionCoversBothRectangles) {
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWithRect(Rect(5, -5, 10, 10)), Rect(0, -5, 15, 15));
    // The second rect's edges lie at 2 and 3. A result reaching 3 shows that union takes the outer
    // edge of each pair, even when a size is negative.
    EXPECT_EQ(Rect(0, 0, 1, 1).unionWithRect(Rect(3, 3, -1, -1)), Rect(0, 0, 3, 3));
}
