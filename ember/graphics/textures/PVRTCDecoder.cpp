#include "ember/graphics/textures/PVRTCDecoder.h"

#include "ember/graphics/textures/TexelBits.h"

#include <vector>

namespace ember {

namespace {

using texel::expand3;
using texel::expand4;
using texel::expand5;

struct Block {
    uint32_t modulation;
    uint32_t colour;
};

struct Rgba {
    int r, g, b, a;
};

bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Colour A sits in bits 1..15: opaque RGB554, or ARGB3443 when bit 15 is clear.
Rgba colourA(uint32_t c) {
    if (c & 0x8000) {
        const int b4 = (c >> 1) & 0xF;
        return {expand5((c >> 10) & 0x1F), expand5((c >> 5) & 0x1F), expand5((b4 << 1) | (b4 >> 3)), 255};
    }
    const int b3 = (c >> 1) & 0x7;
    return {expand4((c >> 8) & 0xF), expand4((c >> 4) & 0xF), expand4((b3 << 1) | (b3 >> 2)),
            expand3((c >> 12) & 0x7)};
}

// Colour B sits in bits 16..31: opaque RGB555, or ARGB3444 when bit 31 is clear.
Rgba colourB(uint32_t c) {
    if (c & 0x80000000u) {
        return {expand5((c >> 26) & 0x1F), expand5((c >> 21) & 0x1F), expand5((c >> 16) & 0x1F), 255};
    }
    return {expand4((c >> 24) & 0xF), expand4((c >> 20) & 0xF), expand4((c >> 16) & 0xF),
            expand3((c >> 28) & 0x7)};
}

// Position of block (x, y) in the twiddled order: the low bits of y and x
// interleave (y in the even bits) up to the smaller dimension, the rest of
// the larger coordinate follows.
uint32_t twiddle(uint32_t across, uint32_t down, uint32_t x, uint32_t y) {
    const uint32_t minDimension = across < down ? across : down;
    uint32_t rest = across < down ? y : x;
    uint32_t result = 0;
    uint32_t bit = 1;
    int shift = 0;
    while (bit < minDimension) {
        if (y & bit) result |= 1u << (2 * shift);
        if (x & bit) result |= 1u << (2 * shift + 1);
        bit <<= 1;
        ++shift;
    }
    rest >>= shift;
    return result | (rest << (2 * shift));
}

// Modulation of every pixel of the block grid, in eighths; -1 marks a
// punch-through pixel (weight 4, alpha 0). In the 2 bpp interpolated modes
// only half the pixels are stored; the others are filled afterwards.
struct ModulationMap {
    int width = 0;
    int height = 0;
    std::vector<int8_t> value;
    // 0 stored, 1 average of four neighbours, 2 horizontal, 3 vertical.
    std::vector<uint8_t> fill;
};

const int kFourBitWeights[4] = {0, 3, 5, 8};

void unpackModulation(const Block& block, int bx, int by, bool twoBits, ModulationMap& map) {
    const int blockWidth = twoBits ? 8 : 4;
    const bool modeFlag = (block.colour & 1) != 0;
    uint32_t bits = block.modulation;
    auto at = [&](int x, int y) { return (by * 4 + y) * map.width + bx * blockWidth + x; };
    if (!twoBits) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int index = bits & 3;
                bits >>= 2;
                int8_t v = static_cast<int8_t>(kFourBitWeights[index]);
                if (modeFlag) v = static_cast<int8_t>(index == 0 ? 0 : index == 3 ? 8 : index == 2 ? -1 : 4);
                map.value[at(x, y)] = v;
                map.fill[at(x, y)] = 0;
            }
        }
        return;
    }
    if (!modeFlag) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                map.value[at(x, y)] = (bits & 1) ? 8 : 0;
                map.fill[at(x, y)] = 0;
                bits >>= 1;
            }
        }
        return;
    }
    // Interpolated mode: the lowest bit (and bit 20 with it) choose how the
    // missing half is filled; both are then stand-ins for their neighbours.
    uint8_t fillMode = 1;
    if (bits & 1) fillMode = (bits & (1u << 20)) ? 3 : 2;
    bits = (bits & ~1u) | ((bits >> 1) & 1u);
    bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1u) << 20);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (((x ^ y) & 1) == 0) {
                map.value[at(x, y)] = static_cast<int8_t>(kFourBitWeights[bits & 3]);
                map.fill[at(x, y)] = 0;
                bits >>= 2;
            } else {
                map.value[at(x, y)] = 0;
                map.fill[at(x, y)] = fillMode;
            }
        }
    }
}

void fillInterpolated(ModulationMap& map) {
    const int w = map.width;
    const int h = map.height;
    // Neighbours are always stored pixels of the checkerboard, so the order
    // of filling does not matter; the grid wraps like the texture.
    auto stored = [&](int x, int y) {
        x = (x + w) % w;
        y = (y + h) % h;
        return static_cast<int>(map.value[y * w + x]);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t mode = map.fill[y * w + x];
            if (mode == 0) continue;
            int v = 0;
            if (mode == 1) {
                v = (stored(x - 1, y) + stored(x + 1, y) + stored(x, y - 1) + stored(x, y + 1) + 2) / 4;
            } else if (mode == 2) {
                v = (stored(x - 1, y) + stored(x + 1, y) + 1) / 2;
            } else {
                v = (stored(x, y - 1) + stored(x, y + 1) + 1) / 2;
            }
            map.value[y * w + x] = static_cast<int8_t>(v);
        }
    }
}

} // namespace

uint64_t pvrtcLevelSize(int width, int height, bool twoBitsPerPixel) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t across = static_cast<uint64_t>(width) / (twoBitsPerPixel ? 8 : 4);
    const uint64_t down = static_cast<uint64_t>(height) / 4;
    return (across < 2 ? 2 : across) * (down < 2 ? 2 : down) * 8;
}

bool decodePVRTC(const uint8_t* src, size_t srcLength, int width, int height, bool twoBitsPerPixel,
                 uint8_t* dstRGBA) {
    const uint64_t needed = pvrtcLevelSize(width, height, twoBitsPerPixel);
    if (!src || !dstRGBA || needed == 0 || srcLength < needed) return false;
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    const int blockHeight = 4;
    const int across = width / blockWidth < 2 ? 2 : width / blockWidth;
    const int down = height / blockHeight < 2 ? 2 : height / blockHeight;
    if (!isPowerOfTwo(across) || !isPowerOfTwo(down)) return false;
    // Sizes between block multiples (9 wide at 4 bpp) have pixels no block
    // covers.
    if (across * blockWidth < width || down * blockHeight < height) return false;

    std::vector<Block> blocks(static_cast<size_t>(across) * down);
    std::vector<Rgba> colourAs(blocks.size());
    std::vector<Rgba> colourBs(blocks.size());
    ModulationMap map;
    map.width = across * blockWidth;
    map.height = down * blockHeight;
    map.value.resize(static_cast<size_t>(map.width) * map.height);
    map.fill.resize(map.value.size());
    bool needsFill = false;
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const uint8_t* p = src + static_cast<size_t>(twiddle(across, down, bx, by)) * 8;
            Block block;
            block.modulation = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
            block.colour = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<uint32_t>(p[7]) << 24);
            const size_t i = static_cast<size_t>(by) * across + bx;
            colourAs[i] = colourA(block.colour);
            colourBs[i] = colourB(block.colour);
            unpackModulation(block, bx, by, twoBitsPerPixel, map);
            needsFill = needsFill || (twoBitsPerPixel && (block.colour & 1));
        }
    }
    if (needsFill) fillInterpolated(map);

    // Colours A and B are stored once per block and stretched bilinearly
    // between block centres, wrapping at the edges.
    const int area = blockWidth * blockHeight;
    for (int y = 0; y < height; ++y) {
        const int fy = y - blockHeight / 2 + down * blockHeight;
        const int by0 = (fy / blockHeight) % down;
        const int by1 = (by0 + 1) % down;
        const int wy = fy % blockHeight;
        for (int x = 0; x < width; ++x) {
            const int fx = x - blockWidth / 2 + across * blockWidth;
            const int bx0 = (fx / blockWidth) % across;
            const int bx1 = (bx0 + 1) % across;
            const int wx = fx % blockWidth;
            const size_t p = static_cast<size_t>(by0) * across + bx0;
            const size_t q = static_cast<size_t>(by0) * across + bx1;
            const size_t r = static_cast<size_t>(by1) * across + bx0;
            const size_t s = static_cast<size_t>(by1) * across + bx1;
            const int wp = (blockWidth - wx) * (blockHeight - wy);
            const int wq = wx * (blockHeight - wy);
            const int wr = (blockWidth - wx) * wy;
            const int ws = wx * wy;
            auto blend = [&](const std::vector<Rgba>& c, int Rgba::*channel) {
                return c[p].*channel * wp + c[q].*channel * wq + c[r].*channel * wr + c[s].*channel * ws;
            };
            int modulation = map.value[static_cast<size_t>(y) * map.width + x];
            const bool punchThrough = modulation < 0;
            if (punchThrough) modulation = 4;
            uint8_t* out = dstRGBA + (static_cast<size_t>(y) * width + x) * 4;
            int Rgba::*channels[4] = {&Rgba::r, &Rgba::g, &Rgba::b, &Rgba::a};
            for (int ch = 0; ch < 4; ++ch) {
                const int a = blend(colourAs, channels[ch]);
                const int b = blend(colourBs, channels[ch]);
                // Both are scaled by the block area; the modulation by 8.
                const int value = (a * (8 - modulation) + b * modulation + area * 4) / (area * 8);
                out[ch] = static_cast<uint8_t>(value > 255 ? 255 : value);
            }
            if (punchThrough) out[3] = 0;
        }
    }
    return true;
}

} // namespace ember
