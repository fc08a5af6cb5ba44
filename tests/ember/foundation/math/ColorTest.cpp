/*
 * Checks the three color types: three bytes, four bytes with alpha, and four floats. It covers
 * their zero defaults, the named constants in each form, conversions between forms, and how floats
 * become bytes. The byte conversion is pinned down even outside 0..1 and for NaN and infinities,
 * so any change to its rounding or range handling shows up here.
 */
#include "ember/foundation/math/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ember::Color3B;
using ember::Color4B;
using ember::Color4F;

static_assert(Color3B() == Color3B(0, 0, 0));
static_assert(Color4B() == Color4B(0, 0, 0, 0));
static_assert(Color4F() == Color4F(0, 0, 0, 0));
// The green byte of orange is 127, not 128.
static_assert(Color4B::ORANGE == Color4B(255, 127, 0, 255));

TEST(ColorTest, NamedConstantsInAllThreeForms) {
    struct Case {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F cf;
        Color3B bytes;
        Color4F floats;
    } cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, {1, 1, 1, 1}},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, {1, 1, 0, 1}},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, {0, 1, 0, 1}},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, {0, 0, 1, 1}},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, {1, 0, 0, 1}},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, {255, 0, 255}, {1, 0, 1, 1}},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, {0, 0, 0, 1}},
        // The byte and float forms are separate values, not conversions.
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, {255, 127, 0}, {1, 0.5f, 0, 1}},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, {166, 166, 166}, {0.65f, 0.65f, 0.65f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c3, c.bytes);
        // Each four-byte constant has the three-byte values with alpha 255.
        EXPECT_EQ(c.c4, Color4B(c.bytes.r, c.bytes.g, c.bytes.b, 255));
        EXPECT_EQ(c.cf, c.floats);
    }
}

TEST(ColorTest, ByteConversionsDropOrAddAlpha) {
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
    // A byte of 51 converts to 51/255 = 0.2.
    EXPECT_EQ(Color4F(Color4B(255, 0, 51, 255)), Color4F(1, 0, 0.2f, 1));
    EXPECT_EQ(Color4F(Color3B(0, 255, 0)), Color4F(0, 1, 0, 1));
}

// Each channel is scaled by 255 and truncated: 0.999 gives 254.745 and becomes 254, 0.5 gives
// 127.5 and becomes 127.
TEST(ColorTest, FloatToBytesTruncatesWithoutClamping) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Color4F in;
        Color4B out;
    } cases[] = {
        {{1, 0.999f, 0.5f, 0}, {255, 254, 127, 0}},
        {{0, 1.0f / 255, 0.9999f, 1}, {0, 1, 254, 255}},
        // Outside 0..1 the truncated integer keeps its low byte: 510 and -255.
        {{2.0f, -1.0f, 0, 0}, {254, 1, 0, 0}},
        // NaN and values beyond the int32 range are defined rather than left
        // to the hardware.
        {{nan, nan, nan, nan}, {0, 0, 0, 0}},
        {{inf, 1e30f, -inf, -1e30f}, {255, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        // The input is traced, and on failure each channel is cast to int so it prints as a
        // number.
        SCOPED_TRACE(testing::Message() << c.in.r << " " << c.in.g << " " << c.in.b << " " << c.in.a);
        const Color4B b(c.in);
        EXPECT_EQ(b, c.out) << int(b.r) << " " << int(b.g) << " " << int(b.b) << " " << int(b.a);
    }
}
