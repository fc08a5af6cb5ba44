/*
 * Checks the 2D affine helpers: applying a transform to points and rects, rotating, translating,
 * concatenating, inverting, and building one from a Mat4. The local apply wrapper lets each test
 * pass raw coordinates. Expected values are worked by hand from x' = a*x + c*y + tx and y' = b*x +
 * d*y + ty. The tests fix the composition order: concat(t1, t2) applies t1 and then t2, and rotate
 * and translate act in the existing transform's space before it.
 */
#include "ember/foundation/math/AffineTransform.h"

#include "ember/foundation/math/Mat4.h"
#include "tests/ember/foundation/math/MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>

using ember::AffineTransform;
using ember::Rect;
using ember::Vec2;

namespace {

// Pi to float precision, so quarter turns built from it are only close to exact, and results are
// compared with a tolerance.
constexpr float kPi = 3.14159265358979f;

Vec2 apply(const AffineTransform& t, float x, float y) {
    return ember::pointApplyAffineTransform(Vec2(x, y), t);
}

} // namespace

TEST(AffineTransformTest, PointIsComputedInDoublePrecision) {
    // In float, 16777216 + 1 rounds back to 16777216 and the result would be 0.
    const AffineTransform t{1, 0, 1, 1, -16777216.0f, 0};
    EXPECT_EQ(apply(t, 16777216.0f, 1).x, 1.0f);
    // With a=2, b=3, c=4, d=5, tx=6, ty=7, the point (1,10) maps to x = 2+40+6 = 48 and y = 3+50+7
    // = 60.
    EXPECT_EQ(apply(AffineTransform{2, 3, 4, 5, 6, 7}, 1, 10), Vec2(2 + 40 + 6, 3 + 50 + 7));
}

TEST(AffineTransformTest, RectBoundsTheTransformedCorners) {
    const AffineTransform quarterTurn = ember::affineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    // The corners (0,0), (2,0), (0,1) and (2,1) rotate to (0,0), (0,2), (-1,0) and (-1,2), so the
    // bounds start at (-1,0) and are 1 wide and 2 tall.
    const Rect r = ember::rectApplyAffineTransform(Rect(0, 0, 2, 1), quarterTurn);
    mathtest::expectNear(r.origin, Vec2(-1, 0));
    EXPECT_NEAR(r.size.width, 1.0f, 1e-6f);
    EXPECT_NEAR(r.size.height, 2.0f, 1e-6f);

    // Corner x values 1 and 3 map to 9 and 7, and y values 1 and 3 map to 2 and 6. The negative
    // scale makes the left edge come from the right corner, giving (7,2) with size 2x4.
    const Rect moved = ember::rectApplyAffineTransform(Rect(1, 1, 2, 2), AffineTransform{-1, 0, 0, 2, 10, 0});
    EXPECT_EQ(moved, Rect(7, 2, 2, 4));
}

TEST(AffineTransformTest, RotateTurnsCounterClockwiseInRadians) {
    const AffineTransform t = ember::affineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    EXPECT_NEAR(t.c, -1.0f, 1e-6f);
    mathtest::expectNear(apply(t, 1, 0), Vec2(0, 1));
    // Appended: the rotation acts first, in the space of the existing transform.
    const AffineTransform moved = ember::affineTransformRotate(AffineTransform{2, 0, 0, 2, 5, 0}, kPi / 2);
    mathtest::expectNear(apply(moved, 1, 0), Vec2(5, 2));
}

TEST(AffineTransformTest, TranslateIsAppliedInTheTransformsOwnSpace) {
    // The offset (3,4) is scaled by the existing 2 and 3 before it is added: tx = 1 + 2*3 = 7 and
    // ty = 1 + 3*4 = 13.
    const AffineTransform t = ember::affineTransformTranslate(AffineTransform{2, 0, 0, 3, 1, 1}, 3, 4);
    EXPECT_EQ(t, (AffineTransform{2, 0, 0, 3, 7, 13}));
}

TEST(AffineTransformTest, ConcatAppliesFirstThenSecond) {
    const AffineTransform move{1, 0, 0, 1, 10, 0};
    const AffineTransform grow{2, 0, 0, 2, 0, 0};
    // Move then grow: (1,0) goes to (11,0) and then to (22,0). Grow then move: (2,0) and then
    // (12,0).
    EXPECT_EQ(apply(ember::affineTransformConcat(move, grow), 1, 0), Vec2(22, 0));
    EXPECT_EQ(apply(ember::affineTransformConcat(grow, move), 1, 0), Vec2(12, 0));

    const AffineTransform t1{1, 2, 3, 4, 5, 6};
    const AffineTransform t2{-2, 1, 0.5f, 3, -1, 2};
    const AffineTransform both = ember::affineTransformConcat(t1, t2);
    const Vec2 p(0.25f, -3);
    mathtest::expectNear(apply(both, p.x, p.y), ember::pointApplyAffineTransform(apply(t1, p.x, p.y), t2),
                         1e-4f);
}

TEST(AffineTransformTest, InvertUndoesTheTransform) {
    const AffineTransform t{1, 2, 3, 4, 5, 6};
    // The determinant a*d - b*c is 4 - 6 = -2, so an inverse exists.
    const AffineTransform inv = ember::affineTransformInvert(t);
    const AffineTransform round = ember::affineTransformConcat(t, inv);
    const AffineTransform identity = AffineTransform::IDENTITY;
    EXPECT_NEAR(round.a, identity.a, 1e-5f);
    EXPECT_NEAR(round.b, identity.b, 1e-5f);
    EXPECT_NEAR(round.c, identity.c, 1e-5f);
    EXPECT_NEAR(round.d, identity.d, 1e-5f);
    EXPECT_NEAR(round.tx, identity.tx, 1e-5f);
    EXPECT_NEAR(round.ty, identity.ty, 1e-5f);
}

TEST(AffineTransformTest, InvertOfSingularTransformFollowsIeee) {
    // Here a*d - b*c = 4 - 4 = 0. The test expects a non-finite result rather than an error
    // report.
    const AffineTransform inv = ember::affineTransformInvert(AffineTransform{1, 2, 2, 4, 0, 0});
    EXPECT_FALSE(std::isfinite(inv.a));
}

TEST(AffineTransformTest, FromMat4CopiesTheAffineElements) {
    float elements[16];
    for (int i = 0; i < 16; ++i)
        elements[i] = static_cast<float>(i + 1);
    // Elements 1 to 16 in column-major order: a, b come from m[0], m[1], c, d from m[4], m[5], and
    // tx, ty from m[12], m[13].
    EXPECT_EQ(ember::affineTransformFromMat4(ember::Mat4(elements)), (AffineTransform{1, 2, 5, 6, 13, 14}));
}
