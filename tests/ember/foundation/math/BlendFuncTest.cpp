#include "ember/foundation/math/BlendFunc.h"

#include <gtest/gtest.h>

using ember::BlendFunc;

// The GL enumerants the constants must carry: GL_ZERO, GL_ONE,
// GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
static_assert(BlendFunc::OFF == BlendFunc{1, 0});
static_assert(BlendFunc::PREMULTIPLIED_ALPHA == BlendFunc{1, 0x303});
static_assert(BlendFunc::STRAIGHT_ALPHA == BlendFunc{0x302, 0x303});
static_assert(BlendFunc::ADDITIVE == BlendFunc{0x302, 1});

TEST(BlendFuncTest, ConstantsAreDistinctAndOrdered) {
    const BlendFunc all[] = {BlendFunc::OFF, BlendFunc::PREMULTIPLIED_ALPHA, BlendFunc::STRAIGHT_ALPHA,
                             BlendFunc::ADDITIVE};
    for (const BlendFunc& a : all) {
        for (const BlendFunc& b : all) {
            const bool same = &a == &b;
            EXPECT_EQ(a == b, same);
            EXPECT_EQ(a != b, !same);
            // Exactly one of a < b, b < a holds for distinct values.
            EXPECT_EQ((a < b) + (b < a), same ? 0 : 1);
        }
    }
}
