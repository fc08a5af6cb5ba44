#pragma once

#include <cstdint>

// Bit widening and little-endian reads shared by the image loaders and the
// block decoders.
namespace ember::texel {

// An n-bit channel widened to 8 bits by repeating its top bits.
inline int expand3(int v) {
    return (v << 5) | (v << 2) | (v >> 1);
}
inline int expand4(int v) {
    return (v << 4) | v;
}
inline int expand5(int v) {
    return (v << 3) | (v >> 2);
}
inline int expand6(int v) {
    return (v << 2) | (v >> 4);
}

inline uint16_t readLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t readLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace ember::texel
