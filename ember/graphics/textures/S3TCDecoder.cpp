/*
 * Decodes S3TC levels (DXT1, DXT3 and DXT5) in software into RGBA, 4 bytes per pixel, rows top
 * down. decodeS3TC first checks the source length against s3tcLevelSize. It then passes
 * decodeBlocks a lambda that expands one 4 x 4 block into a 16-pixel scratch array, and
 * decodeBlocks copies the part of that block lying inside the image into the destination. DXT1
 * blocks are a colour block alone. DXT3 and DXT5 blocks put an 8-byte alpha block first, decoded
 * by the explicit or interpolated alpha decoder, and its values replace the colour block's alpha.
 */
#include "ember/graphics/textures/S3TCDecoder.h"

#include "ember/graphics/textures/TexelBits.h"

namespace ember {

namespace {

using texel::readLE16;
using texel::readLE32;

// Copies the top bits into the low bits so the full range maps onto 0..255: r = 31 gives 248 | 7 =
// 255, and g = 63 gives 252 | 3 = 255.
void expand565(uint16_t c, uint8_t rgb[3]) {
    const int r = (c >> 11) & 0x1F;
    const int g = (c >> 5) & 0x3F;
    const int b = c & 0x1F;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

// The colour half of a block into 16 RGBA pixels. DXT3 and DXT5 always use
// four colours; DXT1 switches to three plus transparent black when c0 <= c1.
void decodeColourBlock(const uint8_t* block, bool allowPunchThrough, uint8_t out[16][4]) {
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    uint8_t palette[4][4];
    expand565(c0, palette[0]);
    expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    const bool fourColours = !allowPunchThrough || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        const int a = palette[0][ch];
        const int b = palette[1][ch];
        if (fourColours) {
            // For example, with channels a = 255 and b = 0, the two middle entries are 170 and 85.
            palette[2][ch] = static_cast<uint8_t>((2 * a + b) / 3);
            palette[3][ch] = static_cast<uint8_t>((a + 2 * b) / 3);
        } else {
            palette[2][ch] = static_cast<uint8_t>((a + b) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = fourColours ? 255 : 0;
    const uint32_t indices = readLE32(block + 4);
    for (int i = 0; i < 16; ++i) {
        // Pixel i takes index bits 2i and 2i+1, row by row across the block, with pixel 0 in the
        // lowest bits.
        const uint8_t* c = palette[(indices >> (2 * i)) & 3];
        for (int ch = 0; ch < 4; ++ch)
            out[i][ch] = c[ch];
    }
}

} // namespace

size_t s3tcBlockSize(S3TCFormat format) {
    // DXT1 stores the colour block only; DXT3 and DXT5 add an 8-byte alpha block.
    return format == S3TCFormat::DXT1 ? 8 : 16;
}

uint64_t s3tcLevelSize(S3TCFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Partial blocks round up: 10 x 6 pixels is 3 x 2 blocks, which is 48 bytes for DXT1 or 96 for
    // DXT5.
    const uint64_t across = (static_cast<uint64_t>(width) + 3) / 4;
    const uint64_t down = (static_cast<uint64_t>(height) + 3) / 4;
    return across * down * s3tcBlockSize(format);
}

void decodeExplicitAlphaBlock(const uint8_t* block, uint8_t alpha[16]) {
    for (int i = 0; i < 16; ++i) {
        // Two alphas per byte, low nibble first; multiplying by 17 maps 15 to 255.
        const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
        alpha[i] = static_cast<uint8_t>(nibble * 17);
    }
}

void decodeInterpolatedAlphaBlock(const uint8_t* block, uint8_t alpha[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int values[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // When a0 > a1 there are six steps between them. For example, a0 = 255 and a1 = 0 give 218 as
    // the first step. Otherwise there are four steps, and the last two codes stand for 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t bits = 0;
    // Six bytes form 48 bits, read little-endian, holding sixteen 3-bit codes with pixel 0 in the
    // lowest bits.
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = static_cast<uint8_t>(values[(bits >> (3 * i)) & 7]);
}

void decodeBlocks(const uint8_t* src, int width, int height, size_t blockSize, uint8_t* dstRGBA,
                  const BlockDecoder& decodeBlock) {
    const int across = (width + 3) / 4;
    const int down = (height + 3) / 4;
    uint8_t pixels[16][4];
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            // Blocks lie in rows, left to right, with no reordering.
            decodeBlock(src + (static_cast<size_t>(by) * across + bx) * blockSize, pixels);
            // Clips edge blocks: at width 10 the third block column writes only x = 0 and 1.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y) {
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    uint8_t* out = dstRGBA + ((static_cast<size_t>(by) * 4 + y) * width + bx * 4 + x) * 4;
                    const uint8_t* in = pixels[y * 4 + x];
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = in[3];
                }
            }
        }
    }
}

bool decodeS3TC(const uint8_t* src, size_t srcLength, int width, int height, S3TCFormat format,
                uint8_t* dstRGBA) {
    const uint64_t needed = s3tcLevelSize(format, width, height);
    // needed is 0 for a size of 0 or less, so such sizes fail here. dstRGBA must hold width *
    // height * 4 bytes; that is not checked.
    if (!src || !dstRGBA || needed == 0 || srcLength < needed) return false;
    decodeBlocks(src, width, height, s3tcBlockSize(format), dstRGBA,
                 [format](const uint8_t* block, uint8_t pixels[16][4]) {
                     if (format == S3TCFormat::DXT1) {
                         decodeColourBlock(block, true, pixels);
                         return;
                     }
                     // The colour block is the second 8 bytes. It always decodes as four opaque
                     // colours, so only the alpha block sets alpha.
                     decodeColourBlock(block + 8, false, pixels);
                     uint8_t alpha[16];
                     if (format == S3TCFormat::DXT3) {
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
