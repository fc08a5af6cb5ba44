#pragma once

#include <cstdint>

namespace ember {

// Source and destination GL blend factors. The enumerants are written as
// numbers so this header stays free of GL: GL_ZERO 0, GL_ONE 1,
// GL_SRC_ALPHA 0x302, GL_ONE_MINUS_SRC_ALPHA 0x303. (GL_ONE, GL_ZERO) means
// blending is off.
struct BlendFunc {
    uint32_t src;
    uint32_t dst;

    constexpr bool operator==(const BlendFunc& f) const { return src == f.src && dst == f.dst; }
    constexpr bool operator!=(const BlendFunc& f) const { return !(*this == f); }
    // An arbitrary but fixed order, so blend functions can key sorted containers.
    constexpr bool operator<(const BlendFunc& f) const {
        return src < f.src || (src == f.src && dst < f.dst);
    }

    static const BlendFunc OFF;
    static const BlendFunc PREMULTIPLIED_ALPHA;
    static const BlendFunc STRAIGHT_ALPHA;
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::OFF{1, 0};
inline constexpr BlendFunc BlendFunc::PREMULTIPLIED_ALPHA{1, 0x303};
inline constexpr BlendFunc BlendFunc::STRAIGHT_ALPHA{0x302, 0x303};
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x302, 1};

} // namespace ember
