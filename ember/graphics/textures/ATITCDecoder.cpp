/*
 * Decodes ATI-compressed texture levels into RGBA8. A level is a grid of 4 x 4 blocks; decodeATITC
 * checks the buffer length against atitcLevelSize, then hands each block to a callback that fills
 * its 16 pixels. The colour half of each block is decoded here, while the alpha halves use the
 * block decoders from the S3TC header.
 */
#include "ember/graphics/textures/ATITCDecoder.h"

#include "ember/graphics/textures/S3TCDecoder.h"
#include "ember/graphics/textures/TexelBits.h"

namespace ember {

namespace {

using texel::expand5;
using texel::expand6;

// The colour half of a block. The first endpoint is RGB555 with a mode bit on
// top; the second is RGB565. Mode 0 interpolates between the endpoints, mode 1
// uses black, c0 - c1 / 4, c0 and c1.
void decodeColourBlock(const uint8_t* block, uint8_t out[16][4]) {
    const int c0 = block[0] | (block[1] << 8);
    const int c1 = block[2] | (block[3] << 8);
    // c0 keeps red in bits 14 to 10 and its mode in bit 15, while c1 is 565, with red in bits 15
    // to 11 and six bits of green.
    const int e0[3] = {expand5((c0 >> 10) & 0x1F), expand5((c0 >> 5) & 0x1F), expand5(c0 & 0x1F)};
    const int e1[3] = {expand5((c1 >> 11) & 0x1F), expand6((c1 >> 5) & 0x3F), expand5(c1 & 0x1F)};
    int palette[4][3];
    for (int ch = 0; ch < 3; ++ch) {
        if (c0 & 0x8000) {
            // Mode 1 entry: e0 less a quarter of e1, floored at 0. With e0 of 40 and e1 of 200 it
            // would be -10, so it becomes 0.
            const int lowered = e0[ch] - e1[ch] / 4;
            palette[0][ch] = 0;
            palette[1][ch] = lowered < 0 ? 0 : lowered;
            palette[2][ch] = e0[ch];
            palette[3][ch] = e1[ch];
        } else {
            palette[0][ch] = e0[ch];
            // Mode 0 splits the span between the endpoints into thirds, truncating: e0 of 0 and e1
            // of 255 give 85 and 170.
            palette[1][ch] = (2 * e0[ch] + e1[ch]) / 3;
            palette[2][ch] = (e0[ch] + 2 * e1[ch]) / 3;
            palette[3][ch] = e1[ch];
        }
    }
    const uint32_t indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                             (static_cast<uint32_t>(block[6]) << 16) |
                             (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i) {
        // Pixel i takes the two bits starting at bit 2i, so pixel 0 sits in the lowest bits of
        // byte 4.
        const int* c = palette[(indices >> (2 * i)) & 3];
        out[i][0] = static_cast<uint8_t>(c[0]);
        out[i][1] = static_cast<uint8_t>(c[1]);
        out[i][2] = static_cast<uint8_t>(c[2]);
        out[i][3] = 255;
    }
}

} // namespace

size_t atitcBlockSize(ATITCFormat format) {
    return format == ATITCFormat::RGB ? 8 : 16;
}

uint64_t atitcLevelSize(ATITCFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Partial blocks round up: a 10 x 6 level is 3 x 2 blocks, which is 48 bytes for RGB or 96
    // with alpha. 64-bit arithmetic keeps large sizes from overflowing.
    const uint64_t across = (static_cast<uint64_t>(width) + 3) / 4;
    const uint64_t down = (static_cast<uint64_t>(height) + 3) / 4;
    return across * down * atitcBlockSize(format);
}

bool decodeATITC(const uint8_t* src, size_t srcLength, int width, int height, ATITCFormat format,
                 uint8_t* dstRGBA) {
    const uint64_t needed = atitcLevelSize(format, width, height);
    if (!src || !dstRGBA || needed == 0 || srcLength < needed) return false;
    decodeBlocks(src, width, height, atitcBlockSize(format), dstRGBA,
                 [format](const uint8_t* block, uint8_t pixels[16][4]) {
                     if (format == ATITCFormat::RGB) {
                         decodeColourBlock(block, pixels);
                         return;
                     }
                     // The alpha formats keep the alpha block in the first 8 bytes and the colour
                     // block in the last 8. Colour is decoded first so that the alpha loop can
                     // overwrite its 255.
                     decodeColourBlock(block + 8, pixels);
                     uint8_t alpha[16];
                     if (format == ATITCFormat::EXPLICIT_ALPHA) {
                         decodeExplicitAlphaBlock(block, alpha);
                     } else {
                         decodeInterpolatedAlphaBlock(block, alpha);
                     }
                     for (int i = 0; i < 16; ++i)
                         pixels[i][3] = alpha[i];
                 });
    return true;
}

} // namespace ember
