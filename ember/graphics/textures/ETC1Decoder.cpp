/*
 * Decodes ETC1 texture data into RGB888 or RGB565 rows. Each 8-byte block carries two base
 * colours, two modifier codewords and a 2-bit index per pixel. decodeBlock turns one block into 16
 * RGB pixels, and decodeETC1 walks the block grid, copying only the pixels that lie inside width x
 * height into the caller's rows.
 */
#include "ember/graphics/textures/ETC1Decoder.h"

#include "ember/graphics/textures/TexelBits.h"

namespace ember {

namespace {

using texel::expand4;
using texel::expand5;

// Modifier tables by codeword; an index picks small or large, positive or
// negative.
const int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint8_t clamp255(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// 16 pixels of one block, row order, RGB.
void decodeBlock(const uint8_t* block, uint8_t out[16][3]) {
    int base[2][3];
    // Bit 1 of byte 3 selects differential mode (a 5-bit base plus a signed 3-bit delta) over
    // individual mode (two 4-bit bases per byte).
    const bool differential = (block[3] & 2) != 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int byte = block[ch];
        if (differential) {
            const int first = byte >> 3;
            int delta = byte & 7;
            // The low 3 bits are two's complement. Byte 0xAB gives first 21 and a raw delta of 3,
            // so second is 24; a raw delta of 5 would mean -3.
            if (delta >= 4) delta -= 8;
            // An out-of-range second colour is undefined by the format; wrap
            // to 5 bits rather than read outside the range.
            const int second = (first + delta) & 0x1F;
            base[0][ch] = expand5(first);
            base[1][ch] = expand5(second);
        } else {
            base[0][ch] = expand4(byte >> 4);
            base[1][ch] = expand4(byte & 0xF);
        }
    }
    // The codewords sit in bits 7-5 and 4-2 of byte 3; bit 0 is the flip bit.
    const int table[2] = {(block[3] >> 5) & 7, (block[3] >> 2) & 7};
    const bool flip = (block[3] & 1) != 0;
    const uint32_t msb = static_cast<uint32_t>((block[4] << 8) | block[5]);
    const uint32_t lsb = static_cast<uint32_t>((block[6] << 8) | block[7]);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Index bits run down the columns.
            const int bit = x * 4 + y;
            // Bytes 4-5 give each index's high bit and bytes 6-7 its low bit. Indices 0 and 1 add
            // the small and large modifier; indices 2 and 3 subtract them.
            const int index = static_cast<int>((((msb >> bit) & 1) << 1) | ((lsb >> bit) & 1));
            // Without flip the block splits into left and right halves at x 2; with flip it splits
            // into top and bottom halves at y 2.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int modifier = kModifiers[table[sub]][index];
            for (int ch = 0; ch < 3; ++ch)
                out[y * 4 + x][ch] = clamp255(base[sub][ch] + modifier);
        }
    }
}

} // namespace

uint64_t etc1LevelSize(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Example: a 5 x 5 level covers 2 x 2 blocks, which is 32 bytes.
    return ((static_cast<uint64_t>(width) + 3) / 4) * ((static_cast<uint64_t>(height) + 3) / 4) * 8;
}

bool decodeETC1(const uint8_t* src, size_t srcLength, uint8_t* dst, int width, int height, int pixelSize,
                int stride) {
    if (pixelSize != 2 && pixelSize != 3) return false;
    const uint64_t needed = etc1LevelSize(width, height);
    if (!src || !dst || needed == 0 || srcLength < needed) return false;
    // The row width is multiplied in 64 bits so that a large width times pixelSize cannot overflow
    // the comparison.
    if (stride < 0 || static_cast<int64_t>(stride) < static_cast<int64_t>(width) * pixelSize) return false;
    const int across = (width + 3) / 4;
    const int down = (height + 3) / 4;
    uint8_t pixels[16][3];
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            decodeBlock(src + (static_cast<size_t>(by) * across + bx) * 8, pixels);
            // Edge blocks are decoded whole, but only their pixels inside width and height are
            // written, so writes never go past the last row or column.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y) {
                uint8_t* row = dst + (static_cast<size_t>(by) * 4 + y) * static_cast<size_t>(stride);
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    const uint8_t* in = pixels[y * 4 + x];
                    uint8_t* out = row + static_cast<size_t>(bx * 4 + x) * pixelSize;
                    if (pixelSize == 3) {
                        out[0] = in[0];
                        out[1] = in[1];
                        out[2] = in[2];
                    } else {
                        // 565 keeps the top 5, 6 and 5 bits of red, green and blue; white packs to
                        // 0xFFFF, which is stored low byte first.
                        const auto packed =
                            static_cast<uint16_t>(((in[0] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[2] >> 3));
                        out[0] = static_cast<uint8_t>(packed & 0xFF);
                        out[1] = static_cast<uint8_t>(packed >> 8);
                    }
                }
            }
        }
    }
    return true;
}

} // namespace ember
