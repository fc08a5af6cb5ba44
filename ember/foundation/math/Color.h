/*
 * Three colour forms: bytes without alpha, bytes with alpha, and floats with alpha, each with
 * conversions and nine named colours. Color3B and Color4B convert implicitly both ways, with alpha
 * dropped or set to 255. The float form is built from bytes only explicitly, and bytes come from
 * floats through the out-of-line Color4B(const Color4F&).
 */
#pragma once

#include <cstdint>

namespace ember {

// Declared ahead because Color3B converts from Color4B, and Color4B from Color4F, before those
// types are complete.
struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r;
    uint8_t g;
    uint8_t b;

    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    // Drops the alpha.
    constexpr Color3B(const Color4B& color);

    constexpr bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    constexpr bool operator!=(const Color3B& c) const { return !(*this == c); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

struct Color4B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    // All four bytes are zero, so a default Color4B is fully transparent, unlike Color4B::BLACK
    // whose alpha is 255; a default Color3B converted to Color4B is opaque black instead.
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Opaque.
    constexpr Color4B(const Color3B& color) : r(color.r), g(color.g), b(color.b), a(255) {}
    // Each channel times 255, truncated toward zero, and its low byte kept: no
    // clamping, so only channels in 0..1 mean anything. NaN gives 0.
    Color4B(const Color4F& color);

    constexpr bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const Color4B& c) const { return !(*this == c); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// Channels in 0..1.
struct Color4F {
    float r;
    float g;
    float b;
    float a;

    // Zeros, so transparent black, like the default Color4B.
    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Bytes scaled to 0..1; a Color3B is opaque.
    constexpr explicit Color4F(const Color3B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(1.0f) {}
    // Byte values are divided by 255, so 127 becomes about 0.498, not the 0.5 of Color4F::ORANGE.
    constexpr explicit Color4F(const Color4B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}

    // Exact comparison with no tolerance, so Color4F(Color4B::ORANGE) != Color4F::ORANGE.
    constexpr bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const Color4F& c) const { return !(*this == c); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// Defined only here, once Color4B is complete and its members can be read.
constexpr Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

// Constant-initialised so other static initialisers may read them. The byte
// and float forms of ORANGE and GRAY are separate values, not conversions of
// each other.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
// Green is 127 here; Color4B(Color4F::ORANGE) gives 0.5*255 = 127.5, truncated to 127, so those
// two match.
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
// Color4B(Color4F::GRAY) gives 0.65*255, about 165.75, truncated to 165, so it does not equal this
// 166.
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

// Every named Color4B is opaque, with alpha 255.
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

} // namespace ember
