/*
 * Tests the software decoders for ETC1, S3TC (DXT1, DXT3, DXT5), ATITC and PVRTC compressed
 * blocks. Each test builds a few blocks by hand and compares the decoded pixels with values worked
 * out from the block contents. The tests also check that the decoders refuse short input, bad
 * sizes and unsupported output layouts. The small helpers read RGBA pixels, compare them with a
 * tolerance and join or repeat block bytes.
 */
#include "ember/graphics/textures/ATITCDecoder.h"
#include "ember/graphics/textures/ETC1Decoder.h"
#include "ember/graphics/textures/PVRTCDecoder.h"
#include "ember/graphics/textures/S3TCDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace ember {
namespace {

using Bytes = std::vector<uint8_t>;
using Channels = std::array<int, 4>;

// Reads pixel index of a 4-bytes-per-pixel buffer as ints so EXPECT_NEAR compares numbers, not
// characters.
Channels pixelAt(const Bytes& rgba, int index) {
    return {rgba[index * 4], rgba[index * 4 + 1], rgba[index * 4 + 2], rgba[index * 4 + 3]};
}

void expectNear(const Channels& actual, const Channels& expected, int tolerance, const char* what) {
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(actual[ch], expected[ch], tolerance) << what << " channel " << ch;
}

// a is taken by value so the caller's vector is left unchanged, and the joined copy is returned.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case is one 4 x 4 block decoded to 3 bytes per pixel with a 12-byte row; every pixel must
// be equal. In the individual case, nibble 0xA expands to 170, and the +2 modifier gives 172; 0x5
// gives 85 + 2 = 87, and 0 gives 2. In the differential cases, 0xF8 >> 3 = 31 expands to 255, so
// -8 gives 247. Green and blue clamp at 0, or rise to 2 with the +2 modifier, where red clamps at
// 255.
TEST(ETC1DecoderTest, IndividualAndDifferentialBlocks) {
    const struct {
        const char* name;
        Bytes block;
        std::array<int, 3> pixel;
    } cases[] = {
        {"individual, +2", {0xAA, 0x55, 0x00, 0x00, 0, 0, 0, 0}, {172, 87, 2}},
        // Differential with R = 31 and no deltas; index 3 (-8) everywhere.
        {"differential, -8", {0xF8, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}, {247, 0, 0}},
        {"differential, +2 clamps", {0xF8, 0x00, 0x00, 0x02, 0, 0, 0, 0}, {255, 2, 2}},
    };
    for (const auto& c : cases) {
        Bytes out(4 * 4 * 3);
        ASSERT_TRUE(decodeETC1(c.block.data(), c.block.size(), out.data(), 4, 4, 3, 12)) << c.name;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out[i * 3], c.pixel[0]) << c.name;
            EXPECT_EQ(out[i * 3 + 1], c.pixel[1]) << c.name;
            EXPECT_EQ(out[i * 3 + 2], c.pixel[2]) << c.name;
        }
    }
}

TEST(ETC1DecoderTest, SubBlocksSplitByTheFlipBit) {
    // Individual colours 0x0 (left or top) and 0xF (right or bottom), table 0,
    // index 0 (+2).
    for (bool flip : {false, true}) {
        // Each channel byte 0x0F holds nibble 0 for the first sub-block and 0xF for the second.
        // With +2 they decode to 2 and a clamped 255. The low bit of byte 3 is the flip bit.
        const Bytes block = {0x0F, 0x0F, 0x0F, static_cast<uint8_t>(flip ? 1 : 0), 0, 0, 0, 0};
        Bytes out(16 * 3);
        ASSERT_TRUE(decodeETC1(block.data(), block.size(), out.data(), 4, 4, 3, 12));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Without flip the second sub-block is columns 2 and 3; with flip it is rows 2 and
                // 3.
                const bool second = flip ? y >= 2 : x >= 2;
                EXPECT_EQ(out[(y * 4 + x) * 3], second ? 255 : 2)
                    << "flip " << flip << " at " << x << "," << y;
            }
        }
    }
}

TEST(ETC1DecoderTest, PixelSizesAndShortInput) {
    const Bytes block = {0xF8, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}; // (247, 0, 0)
    Bytes out(16 * 2);
    ASSERT_TRUE(decodeETC1(block.data(), block.size(), out.data(), 4, 4, 2, 8));
    // At 2 bytes per pixel the output is little-endian RGB565. Red 247 keeps its top five bits in
    // bits 11 to 15, and green and blue are 0.
    EXPECT_EQ(out[0] | (out[1] << 8), (247 >> 3) << 11);
    // Then three calls must fail: 4-byte output pixels, 7 bytes of input (one short of a block),
    // and a width of 5 with only one block given.
    EXPECT_FALSE(decodeETC1(block.data(), block.size(), out.data(), 4, 4, 4, 16));
    EXPECT_FALSE(decodeETC1(block.data(), 7, out.data(), 4, 4, 2, 8));
    EXPECT_FALSE(decodeETC1(block.data(), block.size(), out.data(), 5, 4, 2, 10));
}

TEST(S3TCDecoderTest, Dxt1FourColourAndPunchThroughModes) {
    // c0 red, c1 blue: indices 0..3 in the first row.
    const Bytes fourColour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    Bytes out(16 * 4);
    ASSERT_TRUE(decodeS3TC(fourColour.data(), 8, 4, 4, S3TCFormat::DXT1, out.data()));
    expectNear(pixelAt(out, 0), {255, 0, 0, 255}, 0, "index 0");
    expectNear(pixelAt(out, 1), {0, 0, 255, 255}, 0, "index 1");
    expectNear(pixelAt(out, 2), {170, 0, 85, 255}, 1, "index 2");
    expectNear(pixelAt(out, 3), {85, 0, 170, 255}, 1, "index 3");

    // With c0 < c1 DXT1 uses three colours: index 2 is the midpoint, about 127, and index 3 is
    // transparent black.
    const Bytes swapped = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    ASSERT_TRUE(decodeS3TC(swapped.data(), 8, 4, 4, S3TCFormat::DXT1, out.data()));
    expectNear(pixelAt(out, 2), {127, 0, 127, 255}, 1, "midpoint");
    expectNear(pixelAt(out, 3), {0, 0, 0, 0}, 0, "transparent black");
}

TEST(S3TCDecoderTest, Dxt3AndDxt5Alpha) {
    const Bytes white = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // DXT3: nibbles 0..15 in pixel order, times 17.
    const Bytes explicitAlpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    Bytes out(16 * 4);
    ASSERT_TRUE(decodeS3TC(concat(explicitAlpha, white).data(), 16, 4, 4, S3TCFormat::DXT3, out.data()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i * 4 + 3], i * 17) << i;

    // DXT5: indices 0..7 in the first eight pixels.
    const uint64_t indices =
        0 | (1 << 3) | (2 << 6) | (3 << 9) | (4 << 12) | (5 << 15) | (6 << 18) | (7 << 21);
    // Builds a DXT5 block: two alpha endpoints, six bytes of 3-bit indices taken little-endian
    // from indices, and then the white colour block.
    auto alphaBlock = [&](uint8_t a0, uint8_t a1) {
        Bytes block = {a0, a1};
        for (int i = 0; i < 6; ++i)
            block.push_back(static_cast<uint8_t>(indices >> (8 * i)));
        return concat(block, white);
    };
    // When a0 > a1, indices 2 to 7 step from a0 to a1 in sevenths: 255*6/7 ≈ 218. Otherwise
    // indices 2 to 5 step in fifths (51, 102, 153, 204), and 6 and 7 are fixed at 0 and 255.
    const struct {
        uint8_t a0, a1;
        int expected[8];
    } cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(decodeS3TC(alphaBlock(c.a0, c.a1).data(), 16, 4, 4, S3TCFormat::DXT5, out.data()));
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(out[i * 4 + 3], c.expected[i], 1) << int(c.a0) << " index " << i;
    }
}

TEST(S3TCDecoderTest, PartialBlocksAndShortInput) {
    // 5 x 5 needs 2 x 2 blocks; a 1 x 1 level one block.
    EXPECT_EQ(s3tcLevelSize(S3TCFormat::DXT1, 5, 5), 32u);
    EXPECT_EQ(s3tcLevelSize(S3TCFormat::DXT5, 1, 1), 16u);
    const Bytes blocks(32, 0);
    Bytes out(5 * 5 * 4);
    EXPECT_TRUE(decodeS3TC(blocks.data(), 32, 5, 5, S3TCFormat::DXT1, out.data()));
    // One byte short of the level size, or a zero width, must be refused.
    EXPECT_FALSE(decodeS3TC(blocks.data(), 31, 5, 5, S3TCFormat::DXT1, out.data()));
    EXPECT_FALSE(decodeS3TC(blocks.data(), 32, 0, 5, S3TCFormat::DXT1, out.data()));
}

TEST(ATITCDecoderTest, ColourModes) {
    // c0 = red in RGB555, c1 = blue in RGB565, indices 0..3 in the first row.
    const Bytes interpolating = {0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0};
    Bytes out(16 * 4);
    ASSERT_TRUE(decodeATITC(interpolating.data(), 8, 4, 4, ATITCFormat::RGB, out.data()));
    expectNear(pixelAt(out, 0), {255, 0, 0, 255}, 0, "c0");
    expectNear(pixelAt(out, 1), {170, 0, 85, 255}, 1, "two thirds c0");
    expectNear(pixelAt(out, 3), {0, 0, 255, 255}, 0, "c1");

    // Mode bit set: black, c0 - c1 / 4, c0, c1.
    const Bytes modeBit = {0x00, 0xFC, 0x1F, 0x00, 0xE4, 0, 0, 0};
    ASSERT_TRUE(decodeATITC(modeBit.data(), 8, 4, 4, ATITCFormat::RGB, out.data()));
    expectNear(pixelAt(out, 0), {0, 0, 0, 255}, 0, "black");
    expectNear(pixelAt(out, 1), {255, 0, 0, 255}, 0, "c0 less a quarter of c1");
    expectNear(pixelAt(out, 2), {255, 0, 0, 255}, 0, "c0");
    expectNear(pixelAt(out, 3), {0, 0, 255, 255}, 0, "c1");
    EXPECT_FALSE(decodeATITC(modeBit.data(), 7, 4, 4, ATITCFormat::RGB, out.data()));
    // The same 8 bytes are also refused when EXPLICIT_ALPHA is requested.
    EXPECT_FALSE(decodeATITC(modeBit.data(), 8, 4, 4, ATITCFormat::EXPLICIT_ALPHA, out.data()));
}

// Opaque colours: A black, B red; the mode bit and modulation as given.
Bytes pvrtcBlock(uint32_t modulation, bool modeFlag) {
    // The block is the little-endian modulation word followed by the colour word. Bit 0 of the
    // colour word is the mode flag.
    const uint32_t colour = 0xFC000000u | 0x8000u | (modeFlag ? 1u : 0u);
    Bytes block(8);
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(modulation >> (8 * i));
        block[4 + i] = static_cast<uint8_t>(colour >> (8 * i));
    }
    return block;
}

// Appends count copies of block end to end. For a single-block pattern, the result's size is count
// * 8.
Bytes repeat(const Bytes& block, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Every block is the same, so every pixel must come out equal. An 8 x 8 image at 4 bpp, or 16 x 8
// at 2 bpp, is 2 x 2 blocks, 32 bytes. Modulation 0x55555555 sets every 2-bit value to 01, weight
// 3/8: 255 * 3 / 8 ≈ 96. 0xAAAAAAAA gives 5/8 ≈ 159, or half and alpha 0 when the mode flag is
// set.
TEST(PVRTCDecoderTest, ModulationWeightsBetweenColoursAAndB) {
    const struct {
        const char* name;
        bool twoBits;
        uint32_t modulation;
        bool modeFlag;
        Channels pixel;
    } cases[] = {
        {"4 bpp, weight 0", false, 0x00000000, false, {0, 0, 0, 255}},
        {"4 bpp, weight 3/8", false, 0x55555555, false, {96, 0, 0, 255}},
        {"4 bpp, weight 5/8", false, 0xAAAAAAAA, false, {159, 0, 0, 255}},
        {"4 bpp, weight 8/8", false, 0xFFFFFFFF, false, {255, 0, 0, 255}},
        {"4 bpp punch-through", false, 0xAAAAAAAA, true, {128, 0, 0, 0}},
        {"2 bpp, bit clear", true, 0x00000000, false, {0, 0, 0, 255}},
        {"2 bpp, bit set", true, 0xFFFFFFFF, false, {255, 0, 0, 255}},
        // Interpolated mode with every stored value 8: the filled pixels
        // average to 8 too.
        {"2 bpp interpolated", true, 0xFFFFFFFF, true, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        const int width = c.twoBits ? 16 : 8;
        const Bytes data = repeat(pvrtcBlock(c.modulation, c.modeFlag), 4);
        ASSERT_EQ(pvrtcLevelSize(width, 8, c.twoBits), data.size()) << c.name;
        Bytes out(static_cast<size_t>(width) * 8 * 4);
        ASSERT_TRUE(decodePVRTC(data.data(), data.size(), width, 8, c.twoBits, out.data())) << c.name;
        for (int i = 0; i < width * 8; ++i) {
            expectNear(pixelAt(out, i), c.pixel, 1, c.name);
            // Stops at the first bad pixel so one wrong case doesn't report every pixel of the
            // image.
            if (HasFailure()) return;
        }
    }
}

TEST(PVRTCDecoderTest, BlocksAreReadInTwiddledOrder) {
    // 16 x 8 at 4 bpp is 4 x 2 blocks. Only the block stored third (block
    // x 1, y 1 in twiddled order) has full modulation; its centre pixel
    // (6, 6) is pure colour B and the centre of block (0, 0) stays black.
    Bytes data = repeat(pvrtcBlock(0, false), 8);
    const Bytes full = pvrtcBlock(0xFFFFFFFF, false);
    // The full-modulation block is copied into storage slot 3, bytes 24 to 31.
    std::copy(full.begin(), full.end(), data.begin() + 3 * 8);
    Bytes out(16 * 8 * 4);
    ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 16, 8, false, out.data()));
    // Pixel (6, 6) is at index 6 * 16 + 6. It lies two pixels into block (1, 1), away from the
    // neighbours that bilinear colour blending draws on.
    expectNear(pixelAt(out, 6 * 16 + 6), {255, 0, 0, 255}, 0, "block (1, 1)");
    expectNear(pixelAt(out, 2 * 16 + 2), {0, 0, 0, 255}, 0, "block (0, 0)");
    expectNear(pixelAt(out, 2 * 16 + 6), {0, 0, 0, 255}, 0, "block (1, 0)");
}

TEST(PVRTCDecoderTest, ShortDataAndNonPowerOfTwoBlockCountsAreRefused) {
    const Bytes data(96, 0);
    Bytes out(12 * 8 * 4);
    EXPECT_FALSE(decodePVRTC(data.data(), 31, 4, 4, false, out.data()));
    // A width of 12 gives 3 blocks across, not a power of two. It is refused even though 96 bytes
    // would hold 3 x 2 blocks.
    EXPECT_FALSE(decodePVRTC(data.data(), 96, 12, 8, false, out.data()));
    // 9 wide counts 2 blocks across, which cover only 8 pixels.
    EXPECT_FALSE(decodePVRTC(data.data(), 96, 9, 8, false, out.data()));
    // A 1 x 1 image still decodes when given 32 bytes, while 31 bytes for 4 x 4 were refused
    // above.
    EXPECT_TRUE(decodePVRTC(data.data(), 32, 1, 1, false, out.data()));
}

} // namespace
} // namespace ember
