/*
 * Decodes PVR (versions 2 and 3), PKM, DDS, KTX and TGA files built in memory by the helpers from
 * ImageTestSupport.h, then checks the render format, the mipmap levels and the decoded pixel
 * bytes. Without a GL context the compressed formats are expected to be decoded to plain pixels in
 * software. The GPU fixture at the end gathers the real capabilities of a headless context and
 * checks the paths that keep data compressed or accept non-power-of-two sizes. Malformed,
 * truncated and oversized headers must all make decode fail, checked through expectFails and
 * expectEveryPrefixFails. Two cases also use LargestAllocation to show that a bad header is
 * refused before a large buffer is allocated.
 */
#include "ember/graphics/textures/Image.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "tests/ember/graphics/textures/ImageTestSupport.h"
#include "tests/support/HeadlessGLContext.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember::test {
namespace {

// Copies one mipmap level out of the image by its address and length, so levels can be compared by
// value. The level must be below getNumberOfMipmaps().
Bytes levelOf(const Image& image, int level) {
    const MipmapInfo& info = image.getMipmaps()[level];
    return Bytes(info.address, info.address + info.len);
}

// Produces the bytes 1, 2, 3 and so on, wrapping after 255 through the uint8_t cast. Every byte
// differs from its neighbours, so a level read from the wrong offset shows up in a comparison. For
// example, sequence(4) is {1, 2, 3, 4}.
Bytes sequence(size_t length) {
    Bytes out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(i + 1);
    return out;
}

// PVRTC 4 bpp block: no modulation, colours A and B opaque white.
const Bytes kWhitePvrtcBlock = {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
// ETC1 individual block: (170, 85, 0) + 2 everywhere.
const Bytes kEtcBlock = {0xAA, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// DXT1: c0 red, c1 blue, every index 0 (red).
const Bytes kRedDxt1Block = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

using ImagePvrTest = ImageDecodingTest;

// Each case pairs a version 2 pixel type code with the render format and the bytes per pixel the
// decoder is expected to report for it. The bytes are kept as they are.
TEST_F(ImagePvrTest, Version2UncompressedTypesKeepTheirBytes) {
    const struct {
        uint32_t type;
        PixelFormat format;
        size_t bytesPerPixel;
    } cases[] = {
        {0x10, PixelFormat::RGBA4444, 2}, {0x11, PixelFormat::RGB5A1, 2}, {0x12, PixelFormat::RGBA8888, 4},
        {0x13, PixelFormat::RGB565, 2},   {0x15, PixelFormat::RGB888, 3}, {0x16, PixelFormat::I8, 1},
        {0x17, PixelFormat::AI88, 2},     {0x1B, PixelFormat::A8, 1},
    };
    for (const auto& c : cases) {
        // 2 x 2 and its 1 x 1 level.
        const Bytes payload = sequence(5 * c.bytesPerPixel);
        bool ok = false;
        ImagePtr image = decode(makePvrV2(2, 2, c.type, static_cast<uint32_t>(payload.size()), payload), &ok);
        ASSERT_TRUE(ok) << c.type;
        EXPECT_EQ(image->getFileType(), Image::Format::PVR);
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.type;
        EXPECT_EQ(image->getNumberOfMipmaps(), 2) << c.type;
        EXPECT_EQ(levelOf(*image, 0), Bytes(payload.begin(), payload.begin() + 4 * c.bytesPerPixel))
            << c.type;
        EXPECT_EQ(levelOf(*image, 1), Bytes(payload.begin() + 4 * c.bytesPerPixel, payload.end())) << c.type;
    }
}

TEST_F(ImagePvrTest, Version2PremultipliedAlphaFollowsTheProcessFlag) {
    // The premultiplied flag is process-wide, so the test saves it and puts it back at the end,
    // leaving later tests to see the value they started with.
    const bool saved = Image::getPVRImagesHavePremultipliedAlpha();
    for (bool flag : {true, false}) {
        Image::setPVRImagesHavePremultipliedAlpha(flag);
        ImagePtr image = decode(makePvrV2(1, 1, 0x12, 4, {1, 2, 3, 4}));
        EXPECT_EQ(image->hasPremultipliedAlpha(), flag);
    }
    Image::setPVRImagesHavePremultipliedAlpha(saved);
}

TEST_F(ImagePvrTest, PvrtcLevelsTakeAtLeastTwoByTwoBlocksAndDecodeInSoftware) {
    // 8 x 8, 4 x 4, 2 x 2 and 1 x 1: each level is 2 x 2 blocks of 8 bytes.
    const Bytes payload = repeatBlock(kWhitePvrtcBlock, 16);
    bool ok = false;
    ImagePtr image = decode(makePvrV2(8, 8, 0x19, 128, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    const int sides[] = {8, 4, 2, 1};
    for (int level = 0; level < 4; ++level) {
        const Bytes pixels = levelOf(*image, level);
        EXPECT_EQ(pixels.size(), static_cast<size_t>(sides[level] * sides[level] * 4)) << level;
        EXPECT_EQ(pixels, Bytes(pixels.size(), 255)) << level;
    }
    // The data pointer is level 0, and the data length is level 0's 8*8*4 = 256 bytes, not the sum
    // of all levels. This differs from the DDS software path, which reports the sum.
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLen(), 256);
    EXPECT_FALSE(image->isCompressed());
}

// Each file must fail to decode. For example, 18 bytes fill the 16-byte 2 x 2 level but leave only
// 2 of the 4 bytes the 1 x 1 level needs. The 24 bytes of the PVRTC case fall short of the 32 that
// its first level needs.
TEST_F(ImagePvrTest, Version2RefusalsAndHostileHeaders) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"non-power-of-two without GPU support", makePvrV2(6, 6, 0x12, 144, sequence(144))},
        {"BGRA8888 without GPU support", makePvrV2(1, 1, 0x1A, 4, sequence(4))},
        {"unknown pixel type", makePvrV2(1, 1, 0x14, 4, sequence(4))},
        {"data length beyond the file", makePvrV2(2, 2, 0x12, 0xFFFFFFF0u, sequence(16))},
        {"data length not filling its last level", makePvrV2(2, 2, 0x12, 18, sequence(18))},
        {"no data", makePvrV2(2, 2, 0x12, 0, {})},
        {"width beyond the limit", makePvrV2(1u << 20, 1, 0x12, 16, sequence(16))},
        {"PVRTC level cut short", makePvrV2(8, 8, 0x19, 24, sequence(24))},
    };
    for (const auto& c : cases)
        expectFails(c.file, c.name);
}

// 160 bytes of 4-byte 1 x 1 levels would make 40 levels. Decoding must still succeed, with the
// count held at Image::MIPMAP_MAX.
TEST_F(ImagePvrTest, Version2LevelsStopAtSixteen) {
    // A 1 x 1 image whose data would make 40 levels of 4 bytes.
    bool ok = false;
    ImagePtr image = decode(makePvrV2(1, 1, 0x12, 160, sequence(160)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getNumberOfMipmaps(), Image::MIPMAP_MAX);
}

TEST_F(ImagePvrTest, Version3ChannelFormatsMetadataAndPremultipliedFlag) {
    const Bytes payload = sequence(8);
    bool ok = false;
    // A 2 x 1 image at 4 bytes per pixel takes sequence(8). The five metadata bytes must be
    // skipped so that level 0 equals the payload exactly. The flags value 2 is the one the alpha
    // test below names as the premultiplied flag.
    ImagePtr image = decode(makePvrV3(2, 1, 0x0808080861626772ull, 1, 2, {9, 9, 9, 9, 9}, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 1);
    ASSERT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(levelOf(*image, 0), payload);

    const struct {
        uint64_t pixelFormat;
        PixelFormat format;
    } formats[] = {
        {0x0404040461626772ull, PixelFormat::RGBA4444},
        {0x0105050561626772ull, PixelFormat::RGB5A1},
        {0x0005060500626772ull, PixelFormat::RGB565},
        {0x000008080000616Cull, PixelFormat::AI88},
    };
    for (const auto& f : formats) {
        // At 2 bytes per pixel, a 2 x 1 image takes the 4 bytes given.
        image = decode(makePvrV3(2, 1, f.pixelFormat, 1, 0, {}, sequence(4)), &ok);
        ASSERT_TRUE(ok) << std::hex << f.pixelFormat;
        EXPECT_EQ(image->getRenderFormat(), f.format);
    }
    // Only success is checked for these formats. The 6 bytes given are enough for a 2 x 1 image at
    // up to 3 bytes per pixel.
    for (uint64_t single : {0x0000000800000061ull, 0x000000080000006Cull, 0x0008080800626772ull}) {
        image = decode(makePvrV3(2, 1, single, 1, 0, {}, sequence(6)), &ok);
        EXPECT_TRUE(ok) << std::hex << single;
    }
}

TEST_F(ImagePvrTest, Version3CompressedFormatsDecodeInSoftware) {
    bool ok = false;
    ImagePtr etc = decode(makePvrV3(4, 4, 6, 1, 0, {}, kEtcBlock), &ok);
    ASSERT_TRUE(ok);
    // As the block's own comment gives, each channel is the base plus 2: 170+2, 85+2 and 0+2 make
    // (172, 87, 2) for all 16 pixels.
    EXPECT_EQ(etc->getRenderFormat(), PixelFormat::RGB888);
    Bytes expected;
    for (int i = 0; i < 16; ++i)
        expected.insert(expected.end(), {172, 87, 2});
    EXPECT_EQ(pixelsOf(*etc), expected);

    // ETC levels take their own block counts: 4 x 4, 2 x 2 and 1 x 1 are one
    // block each.
    etc = decode(makePvrV3(4, 4, 6, 3, 0, {}, repeatBlock(kEtcBlock, 3)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(etc->getNumberOfMipmaps(), 3);
    // Level 2 is 1 x 1, so it holds one RGB pixel cut from its block.
    EXPECT_EQ(levelOf(*etc, 2), Bytes({172, 87, 2}));

    // An 8 x 8 PVRTC image in version 3 takes four 8-byte blocks.
    ImagePtr pvrtc = decode(makePvrV3(8, 8, 2, 1, 0, {}, repeatBlock(kWhitePvrtcBlock, 4)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pvrtc->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(pixelsOf(*pvrtc), Bytes(8 * 8 * 4, 255));
}

TEST_F(ImagePvrTest, Version3RefusalsAndHostileHeaders) {
    const uint64_t rgba = 0x0808080861626772ull;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"mipmap count above sixteen", makePvrV3(1, 1, rgba, 100, 0, {}, sequence(400))},
        {"mipmap count of zero", makePvrV3(1, 1, rgba, 0, 0, {}, sequence(4))},
        {"metadata beyond the file", makePvrV3(1, 1, rgba, 1, 0, {}, sequence(4), 0xFFFFFFF0u)},
        {"levels missing", makePvrV3(4, 4, rgba, 3, 0, {}, sequence(64))},
        {"BGRA8888 without GPU support", makePvrV3(1, 1, 0x0808080861726762ull, 1, 0, {}, sequence(4))},
        {"S3TC number", makePvrV3(4, 4, 7, 1, 0, {}, sequence(8))},
        {"unknown channel format", makePvrV3(1, 1, 0x0808080862626262ull, 1, 0, {}, sequence(4))},
        {"PVRTC with block counts not powers of two", makePvrV3(12, 8, 2, 1, 0, {}, sequence(48))},
        {"zero height", makePvrV3(4, 0, rgba, 1, 0, {}, sequence(16))},
        {"PVRTC size its blocks do not cover", makePvrV3(9, 8, 2, 1, 0, {}, sequence(32))},
    };
    for (const auto& c : cases)
        expectFails(c.file, c.name);
}

// Every shorter prefix of a valid file must fail, including files cut inside the header, the
// metadata and the blocks.
TEST_F(ImagePvrTest, EveryTruncationFails) {
    expectEveryPrefixFails(makePvrV2(2, 2, 0x12, 20, sequence(20)), "PVR v2");
    expectEveryPrefixFails(makePvrV3(8, 8, 2, 1, 0, {1, 2, 3}, repeatBlock(kWhitePvrtcBlock, 4)), "PVR v3");
}

using ImageEtcTest = ImageDecodingTest;

TEST_F(ImageEtcTest, PkmDecodesToRgbAndClipsEdgeBlocks) {
    bool ok = false;
    // 5 x 5 pixels need 2 x 2 blocks; only the top-left 5 x 5 is kept.
    ImagePtr image = decode(makePkm(5, 5, repeatBlock(kEtcBlock, 4)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(image->isCompressed());
    Bytes expected;
    for (int i = 0; i < 25; ++i)
        expected.insert(expected.end(), {172, 87, 2});
    EXPECT_EQ(pixelsOf(*image), expected);
}

TEST_F(ImageEtcTest, MissingBlocksAndTruncationsFail) {
    // 8 x 8 needs 2 x 2 = 4 blocks, so 3 blocks must fail.
    expectFails(makePkm(8, 8, repeatBlock(kEtcBlock, 3)), "8 x 8 with 3 of 4 blocks");
    expectFails(makePkm(0, 0, {}), "zero size");
    expectEveryPrefixFails(makePkm(8, 4, repeatBlock(kEtcBlock, 2)), "PKM");
}

using ImageS3tcTest = ImageDecodingTest;

TEST_F(ImageS3tcTest, SoftwareDecodingFillsEveryLevelInOneBlock) {
    // 8 x 8 with 4 levels: 4 + 1 + 1 + 1 blocks.
    bool ok = false;
    // Levels 8 x 8, 4 x 4, 2 x 2 and 1 x 1 take 4+1+1+1 = 7 blocks. Decoded to RGBA, they take
    // 256+64+16+4 bytes, and level 1 starts right after level 0's 256.
    ImagePtr image = decode(makeDds(8, 8, 4, "DXT1", repeatBlock(kRedDxt1Block, 7)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(image->getDataLen(), 256 + 64 + 16 + 4);
    EXPECT_EQ(image->getMipmaps()[1].address, image->getData() + 256);
    Bytes red;
    for (int i = 0; i < 64; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    EXPECT_EQ(levelOf(*image, 0), red);
    EXPECT_EQ(levelOf(*image, 3), Bytes({255, 0, 0, 255}));
}

TEST_F(ImageS3tcTest, LevelsStopAfterOneByOne) {
    bool ok = false;
    // A 4 x 4 image has only the levels 4 x 4, 2 x 2 and 1 x 1, so a count of 100 must stop at 3.
    // Each level is one 16-byte block.
    ImagePtr image = decode(makeDds(4, 4, 100, "DXT5", repeatBlock(Bytes(16, 0), 3)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getNumberOfMipmaps(), 3);
}

TEST_F(ImageS3tcTest, RefusalsAndHostileHeaders) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"unknown four-character code", makeDds(4, 4, 1, "DX10", Bytes(16, 0))},
        {"a level missing", makeDds(8, 8, 2, "DXT1", repeatBlock(kRedDxt1Block, 4))},
        {"blocks cut short", makeDds(8, 8, 1, "DXT3", Bytes(63, 0))},
        {"huge size", makeDds(0x7FFFFFFF, 0x7FFFFFFF, 1, "DXT1", Bytes(64, 0))},
        {"zero width", makeDds(0, 4, 1, "DXT1", Bytes(8, 0))},
    };
    for (const auto& c : cases)
        expectFails(c.file, c.name);
    expectEveryPrefixFails(makeDds(4, 4, 1, "DXT1", kRedDxt1Block), "DDS");
}

using ImageAtitcTest = ImageDecodingTest;

TEST_F(ImageAtitcTest, SoftwareDecodingOfEachFormat) {
    // Colour block: c0 red (RGB555, interpolating mode), c1 blue, indices 0.
    const Bytes colour = {0x00, 0x7C, 0x1F, 0x00, 0, 0, 0, 0};
    // As the existing comment states, 8 * 17 gives 136. Each case pairs a KTX internal format with
    // its block and the alpha expected on every pixel, while the colour part decodes to red
    // throughout.
    Bytes explicitAlpha(8, 0x88);                    // 8 * 17 = 136 everywhere
    Bytes interpolated = {255, 0, 0, 0, 0, 0, 0, 0}; // index 0: alpha 255
    const struct {
        uint32_t internalFormat;
        Bytes block;
        uint8_t alpha;
    } cases[] = {
        {0x8C92, colour, 255},
        {0x8C93,
         [&] {
             Bytes b = explicitAlpha;
             b.insert(b.end(), colour.begin(), colour.end());
             return b;
         }(),
         136},
        {0x87EE,
         [&] {
             Bytes b = interpolated;
             b.insert(b.end(), colour.begin(), colour.end());
             return b;
         }(),
         255},
    };
    for (const auto& c : cases) {
        bool ok = false;
        ImagePtr image = decode(makeKtx(c.internalFormat, 4, 4, 1, {c.block}, 12), &ok);
        ASSERT_TRUE(ok) << std::hex << c.internalFormat;
        EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        Bytes expected;
        for (int i = 0; i < 16; ++i)
            expected.insert(expected.end(), {255, 0, 0, c.alpha});
        EXPECT_EQ(pixelsOf(*image), expected) << std::hex << c.internalFormat;
    }
}

TEST_F(ImageAtitcTest, LevelsFollowTheirSizeWords) {
    const Bytes red = {0x00, 0x7C, 0x1F, 0x00, 0, 0, 0, 0};
    // The second block differs from the first only in its index bytes, which makes it decode to
    // blue. Level 0 is 2 x 2, cut from a 4 x 4 block, so it holds 4 red pixels. Level 1 is a
    // single blue pixel.
    const Bytes blue = {0x00, 0x7C, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    bool ok = false;
    ImagePtr image = decode(makeKtx(0x8C92, 2, 2, 2, {red, blue}), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(levelOf(*image, 0), Bytes({255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
    EXPECT_EQ(levelOf(*image, 1), Bytes({0, 0, 255, 255}));
}

TEST_F(ImageAtitcTest, RefusalsAndHostileHeaders) {
    const Bytes block(8, 0);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"key-value data beyond the file", makeKtx(0x8C92, 4, 4, 1, {block}, 0) /* patched below */},
        {"unknown internal format", makeKtx(0x8C94, 4, 4, 1, {block})},
        {"a level missing", makeKtx(0x8C92, 8, 8, 2, {Bytes(32, 0)})},
        {"huge size", makeKtx(0x8C92, 0x10000000, 0x10000000, 1, {block})},
    };
    for (const auto& c : cases) {
        Bytes file = c.file;
        // Bytes 60 to 63 of the header, the field holding the length of the key-value data, are
        // set to 0xFFFFFFFF, which points far past the end of the file.
        if (std::string(c.name) == "key-value data beyond the file") {
            for (int i = 0; i < 4; ++i)
                file[60 + i] = 0xFF;
        }
        expectFails(file, c.name);
    }
    expectEveryPrefixFails(makeKtx(0x8C93, 4, 4, 1, {Bytes(16, 0)}, 4), "KTX");
}

using ImageAlphaTest = ImageDecodingTest;

// Straight-alpha data flagged as premultiplied would be blended too bright.
TEST_F(ImageAlphaTest, OnlyPremultipliedSourcesAreFlaggedPremultiplied) {
    // Data decoded from DXT and ATC in software, and version 3 PVR files without the premultiplied
    // flag, must all report straight alpha.
    const struct {
        const char* name;
        Bytes file;
        bool premultiplied;
    } cases[] = {
        {"DXT5 decoded in software", makeDds(4, 4, 1, "DXT5", Bytes(16, 0x40)), false},
        {"DXT1 decoded in software", makeDds(4, 4, 1, "DXT1", kRedDxt1Block), false},
        {"ATC explicit alpha decoded in software", makeKtx(0x8C93, 4, 4, 1, {Bytes(16, 0x40)}), false},
        {"ATC interpolated alpha decoded in software", makeKtx(0x87EE, 4, 4, 1, {Bytes(16, 0x40)}), false},
        {"PVR 3 PVRTC without the flag", makePvrV3(8, 8, 3, 1, 0, {}, repeatBlock(kWhitePvrtcBlock, 4)),
         false},
        {"PVR 3 PVRTC with the flag", makePvrV3(8, 8, 3, 1, 2, {}, repeatBlock(kWhitePvrtcBlock, 4)), true},
        {"PVR 3 RGBA8888 without the flag", makePvrV3(2, 1, 0x0808080861626772ull, 1, 0, {}, sequence(8)),
         false},
    };
    for (const auto& c : cases) {
        bool ok = false;
        ImagePtr image = decode(c.file, &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.name;
    }
}

using ImageTgaTest = ImageDecodingTest;

TEST_F(ImageTgaTest, TrueColourAndGreyComeOutTopRowFirst) {
    const struct {
        const char* name;
        Bytes file;
        PixelFormat format;
        Bytes pixels;
    } cases[] = {
        // Bottom-left origin: the file's first row is the bottom one.
        {"24-bit from the bottom",
         makeTga(2, 1, 2, 24, 0x00, {3, 2, 1, 30, 20, 10}),
         PixelFormat::RGB888,
         {10, 20, 30, 1, 2, 3}},
        {"32-bit from the top",
         makeTga(2, 1, 2, 32, 0x28, {3, 2, 1, 4, 30, 20, 10, 40}),
         PixelFormat::RGBA8888,
         {1, 2, 3, 4, 10, 20, 30, 40}},
        {"grey from the top", makeTga(3, 2, 1, 8, 0x20, {7, 9}), PixelFormat::I8, {7, 9}},
        {"image ID skipped", makeTga(3, 2, 1, 8, 0x20, {7, 9}, 3), PixelFormat::I8, {7, 9}},
        // A1R5G5B5 0xFC00 (red, alpha bit) becomes R5G5B5A1 0xF801.
        {"16-bit with an alpha bit",
         makeTga(2, 1, 1, 16, 0x21, {0x00, 0xFC}),
         PixelFormat::RGB5A1,
         {0x01, 0xF8}},
        // Without attribute bits the top bit is no alpha: opaque.
        {"16-bit without alpha bits",
         makeTga(2, 1, 1, 16, 0x20, {0x1F, 0x00}),
         PixelFormat::RGB5A1,
         {0x3F, 0x00}},
    };
    // In the 24-bit case the 1 x 2 image's first stored row goes to the bottom, and BGR becomes
    // RGB: (3, 2, 1) ends up as the last pixel, (1, 2, 3). In the 16-bit case without alpha bits,
    // 0x001F shifted left by one with the alpha bit set gives 0x003F.
    for (const auto& c : cases) {
        bool ok = false;
        ImagePtr image = decode(c.file, &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::TGA) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_FALSE(image->hasPremultipliedAlpha()) << c.name;
        EXPECT_EQ(pixelsOf(*image), c.pixels) << c.name;
    }
}

TEST_F(ImageTgaTest, RunLengthRunsAndLiterals) {
    // 4 x 1 at 24 bits: a run of 3 blue pixels, then one literal red one.
    const Bytes stream = {0x82, 255, 0, 0, 0x00, 0, 0, 255};
    bool ok = false;
    ImagePtr image = decode(makeTga(10, 4, 1, 24, 0x20, stream, 2), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pixelsOf(*image), Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0}));
}

TEST_F(ImageTgaTest, RefusalsAndHostileFiles) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"colour-mapped", makeTga(1, 1, 1, 8, 0x20, {0})},
        {"run-length grey", makeTga(11, 1, 1, 8, 0x20, {0, 0})},
        {"15 bits per pixel", makeTga(2, 2, 2, 15, 0x20, Bytes(8, 0))},
        {"8-bit true colour", makeTga(2, 2, 2, 8, 0x20, Bytes(4, 0))},
        {"zero width", makeTga(2, 0, 2, 24, 0x20, {})},
        {"run longer than the image", makeTga(10, 2, 1, 24, 0x20, {0xFF, 1, 2, 3})},
        {"literals past the image", makeTga(10, 2, 1, 24, 0x20, {0x7F, 1, 2, 3})},
        {"run-length data ends early", makeTga(10, 4, 1, 24, 0x20, {0x81, 1, 2, 3})},
        {"raw pixels cut short", makeTga(2, 2, 2, 32, 0x20, Bytes(15, 0))},
        {"image ID beyond the file", makeTga(3, 1, 1, 8, 0x20, {}, 0) /* ID length patched below */},
    };
    for (const auto& c : cases) {
        Bytes file = c.file;
        // The first header byte is the image ID length. Setting it to 200 with no bytes following
        // sends the ID past the end of the file.
        if (std::string(c.name) == "image ID beyond the file") file[0] = 200;
        expectFails(file, c.name);
    }
    expectEveryPrefixFails(makeTga(2, 2, 2, 24, 0x00, sequence(12), 4), "raw TGA");
    expectEveryPrefixFails(makeTga(10, 3, 1, 32, 0x20, {0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}),
                           "run-length TGA");
}

// LargestAllocation works only under the address sanitizer, hence the skip.
TEST_F(ImageTgaTest, HeadersAloneAreRefusedBeforeAllocating) {
    if (!LargestAllocation::available()) GTEST_SKIP() << "needs the address sanitizer";
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"raw 32-bit", makeTga(2, 16384, 16384, 32, 0x20, Bytes(64, 0))},
        {"raw grey", makeTga(3, 16384, 16384, 8, 0x20, Bytes(64, 0))},
        // One full run packet of 128 pixels: far too little for the image.
        {"run-length 32-bit", makeTga(10, 16384, 16384, 32, 0x20, {0xFF, 1, 2, 3, 4})},
    };
    // At 16384 x 16384 the raw 32-bit image alone would be 1 GiB. The largest allocation must stay
    // under 1 MiB, so the header has to be checked against the data actually present before any
    // pixel buffer is allocated.
    for (const auto& c : cases) {
        LargestAllocation watch;
        expectFails(c.file, c.name);
        EXPECT_LT(watch.bytes(), size_t(1) << 20) << c.name;
    }
}

// With a GL context the capabilities are llvmpipe's: S3TC and
// non-power-of-two sizes on the GPU, PVRTC and ETC still in software.
class ImageWithGpuTest : public ImageDecodingTest {
protected:
    // gatherGPUInfo runs once the context is current, so the S3TC and NPOT checks here and in the
    // tests read the context's capabilities. Tests skip when there is no context or when the
    // context lacks S3TC.
    void SetUp() override {
        ImageDecodingTest::SetUp();
        if (!context_.isCurrent()) GTEST_SKIP() << context_.error();
        gatherGPUInfo(Configuration::getInstance());
        if (!Configuration::getInstance()->supportsS3TC()) GTEST_SKIP() << "GL without S3TC";
    }

    HeadlessGLContext context_;
};

TEST_F(ImageWithGpuTest, S3tcStaysCompressedForTheGpu) {
    const Bytes blocks = repeatBlock(kRedDxt1Block, 3);
    bool ok = false;
    // With S3TC on the GPU, the blocks stay compressed: levels 4 x 4, 2 x 2 and 1 x 1 are one
    // 8-byte block each, at offsets 0, 8 and 16.
    ImagePtr image = decode(makeDds(4, 4, 3, "DXT1", blocks), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::S3TC_DXT1);
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    EXPECT_EQ(pixelsOf(*image), blocks);
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(image->getMipmaps()[level].address, image->getData() + 8 * level);
        EXPECT_EQ(image->getMipmaps()[level].len, 8);
    }
    // 8 x 8 in 16-byte blocks needs 64 bytes. 48 must still fail on the GPU path.
    expectFails(makeDds(8, 8, 1, "DXT5", Bytes(48, 0)), "GPU path, blocks cut short");
}

TEST_F(ImageWithGpuTest, NonPowerOfTwoPvrIsAcceptedWhenTheGpuTakesIt) {
    ASSERT_TRUE(Configuration::getInstance()->supportsNPOT());
    bool ok = false;
    // A 3 x 1 RGBA file of 12 bytes has a width that is not a power of two. The refusal cases
    // above turn away such sizes when the GPU does not take them, but here the context does.
    ImagePtr image = decode(makePvrV2(3, 1, 0x12, 12, sequence(12)), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(image->getWidth(), 3);
}

} // namespace
} // namespace ember::test
