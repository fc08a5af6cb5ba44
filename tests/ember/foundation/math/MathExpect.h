/*
 * Shared gtest helpers that compare Vec2, Vec3, Mat4 and Quaternion element by element within an
 * absolute tolerance. They report through EXPECT_NEAR, so a mismatch does not stop the test and
 * each differing element is reported.
 */
#pragma once

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Quaternion.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vec3.h"

#include <gtest/gtest.h>

// Float results are compared within ordinary rounding error, not bit for bit.
namespace mathtest {

// An absolute tolerance. Tests with larger magnitudes pass a looser one, such as 1e-4.
constexpr float kTol = 1e-5f;

inline void expectNear(const ember::Vec2& actual, const ember::Vec2& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

inline void expectNear(const ember::Vec3& actual, const ember::Vec3& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

inline void expectNear(const ember::Mat4& actual, const ember::Mat4& expected, float tol = kTol) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tol) << "element " << i;
}

// q and -q are the same rotation.
inline void expectSameRotation(const ember::Quaternion& actual, const ember::Quaternion& expected,
                               float tol = kTol) {
    // The sign of the dot product picks the hemisphere. If actual is -expected, the dot is -1,
    // actual is negated, and the two match.
    const float sign =
        actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0.0f
            ? -1.0f
            : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tol);
    EXPECT_NEAR(actual.y * sign, expected.y, tol);
    EXPECT_NEAR(actual.z * sign, expected.z, tol);
    EXPECT_NEAR(actual.w * sign, expected.w, tol);
}

} // namespace mathtest
