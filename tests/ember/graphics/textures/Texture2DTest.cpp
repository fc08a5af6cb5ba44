/*
 * Checks Texture2D's static pixel-format table, its process-wide default alpha format, the state
 * of a texture that never reached the GPU, and CPU conversion between pixel formats.
 * convertDataToFormat returns the format it actually produced. When that differs from the source,
 * it hands back a new[] buffer that the caller frees with delete[]. When no conversion exists, it
 * returns the source format and points the output at the input unchanged. Creation calls are
 * expected to fail and leave the GL name at 0 when there are no pixels or no upload succeeds.
 */
#include "ember/graphics/textures/Texture2D.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "ember/graphics/textures/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ember {
namespace {

using PixelFormat = Texture2D::PixelFormat;

// The table gives 32 bits for four 8-bit channels, 24 for RGB888, 16 for the packed and
// two-channel formats, 8 for single channels, and 2, 4 or 8 for compressed formats. Formats
// missing from the table report 0.
TEST(Texture2DTest, BitsPerPixelComeFromTheFormatTable) {
    const struct {
        PixelFormat format;
        unsigned int bits;
    } cases[] = {
        {PixelFormat::BGRA8888, 32},
        {PixelFormat::RGBA8888, 32},
        {PixelFormat::RGBA4444, 16},
        {PixelFormat::RGB5A1, 16},
        {PixelFormat::RGB565, 16},
        {PixelFormat::RGB888, 24},
        {PixelFormat::A8, 8},
        {PixelFormat::I8, 8},
        {PixelFormat::AI88, 16},
        {PixelFormat::PVRTC2, 2},
        {PixelFormat::PVRTC2A, 2},
        {PixelFormat::PVRTC4, 4},
        {PixelFormat::PVRTC4A, 4},
        {PixelFormat::ETC, 4},
        {PixelFormat::S3TC_DXT1, 4},
        {PixelFormat::S3TC_DXT3, 8},
        {PixelFormat::S3TC_DXT5, 8},
        {PixelFormat::ATC_RGB, 4},
        {PixelFormat::ATC_EXPLICIT_ALPHA, 8},
        {PixelFormat::ATC_INTERPOLATED_ALPHA, 8},
        // No entry: never a texture.
        {PixelFormat::AUTO, 0},
        {PixelFormat::NONE, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(c.format), c.bits)
            << "format " << static_cast<int>(c.format);
    }
    // Twenty entries: every case above except AUTO and NONE.
    EXPECT_EQ(Texture2D::getPixelFormatInfoMap().size(), 20u);
}

TEST(Texture2DTest, EveryFormatFromPvrtcOnIsCompressed) {
    for (const auto& [format, info] : Texture2D::getPixelFormatInfoMap()) {
        // Relies on the enum placing PVRTC4 first among the compressed formats, so the comparison
        // marks every compressed entry and no uncompressed one.
        const bool compressed = format >= PixelFormat::PVRTC4;
        EXPECT_EQ(info.compressed, compressed) << static_cast<int>(format);
    }
}

TEST(Texture2DTest, DefaultAlphaPixelFormatRoundTrips) {
    // The default is shared by all textures, so it is saved here and put back at the end.
    const PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA8888);
    Texture2D::setDefaultAlphaPixelFormat(saved);
}

TEST(Texture2DTest, FreshTextureHasNoGLTextureAndDescribesItself) {
    auto* texture = new Texture2D();
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::AUTO);
    // A fresh texture's format is AUTO, which has no table entry, so the instance query returns 0
    // like the static one.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0u);
    EXPECT_TRUE(texture->isAntiAliased());
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
    // With name 0 there is no GL texture, so the update is refused.
    EXPECT_FALSE(texture->updateWithData("", 0, 0, 1, 1)); // no GL texture to update
    texture->setAliasTexParameters();
    EXPECT_FALSE(texture->isAntiAliased());
    texture->release();
}

TEST(Texture2DTest, TextureCreationFailsCleanlyWithoutPixelsOrUpload) {
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    EXPECT_FALSE(texture->initWithData(nullptr, 0, PixelFormat::RGBA8888, 1, 1));
    const unsigned char pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(texture->initWithData(pixel, 4, PixelFormat::ETC, 1, 1)); // no table entry
    EXPECT_FALSE(texture->initWithString("", FontDefinition()));
    EXPECT_FALSE(texture->initWithString(nullptr, FontDefinition()));

    auto* image = new Image();
    // The image itself is valid, 1 x 1 with 4 bytes, so the failure that follows comes from the
    // texture side, and the name stays 0.
    ASSERT_TRUE(image->initWithRawData(pixel, 4, 1, 1, 8));
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_EQ(texture->getName(), 0u);
    image->release();
    texture->release();
}

// A source pixel and what it becomes in each target; 16-bit results as native words.
struct Conversion {
    PixelFormat from;
    std::vector<unsigned char> pixel;
    PixelFormat to;
    std::vector<unsigned char> expected; // bytes, or a native word below
    // -1 means the output is compared byte by byte through expected. Otherwise the 2-byte result
    // is read as one native uint16_t, so the packed expectations hold on either byte order.
    int word = -1;
};

TEST(Texture2DTest, ConvertsEveryPixelOfARunBetweenEveryConvertiblePair) {
    const std::vector<unsigned char> grey = {77};
    const std::vector<unsigned char> greyAlpha = {200, 100};
    const std::vector<unsigned char> rgb = {10, 200, 30};       // luminance 124
    const std::vector<unsigned char> rgba = {255, 128, 0, 255}; // luminance 151
    // Packed results keep the top bits of each channel. Grey 77 gives 77 >> 3 = 9 in the 5-bit
    // fields, 77 >> 2 = 19 in the 6-bit green, and 77 >> 4 = 4 in each 4-bit field, hence 0x444F
    // with full alpha. In RGB5A1, AI88 alpha 100 leaves the alpha bit clear, while opaque sources
    // set it.
    const Conversion cases[] = {
        {PixelFormat::I8, grey, PixelFormat::RGBA8888, {77, 77, 77, 255}},
        {PixelFormat::I8, grey, PixelFormat::RGB888, {77, 77, 77}},
        {PixelFormat::I8, grey, PixelFormat::RGB565, {}, (9 << 11) | (19 << 5) | 9},
        {PixelFormat::I8, grey, PixelFormat::AI88, {77, 255}},
        {PixelFormat::I8, grey, PixelFormat::RGBA4444, {}, 0x444F},
        {PixelFormat::I8, grey, PixelFormat::RGB5A1, {}, (9 << 11) | (9 << 6) | (9 << 1) | 1},
        {PixelFormat::AI88, greyAlpha, PixelFormat::RGBA8888, {200, 200, 200, 100}},
        {PixelFormat::AI88, greyAlpha, PixelFormat::RGB888, {200, 200, 200}},
        {PixelFormat::AI88, greyAlpha, PixelFormat::RGB565, {}, (25 << 11) | (50 << 5) | 25},
        {PixelFormat::AI88, greyAlpha, PixelFormat::A8, {100}},
        {PixelFormat::AI88, greyAlpha, PixelFormat::I8, {200}},
        {PixelFormat::AI88, greyAlpha, PixelFormat::RGBA4444, {}, 0xCCC6},
        {PixelFormat::AI88, greyAlpha, PixelFormat::RGB5A1, {}, (25 << 11) | (25 << 6) | (25 << 1)},
        {PixelFormat::RGB888, rgb, PixelFormat::RGBA8888, {10, 200, 30, 255}},
        {PixelFormat::RGB888, rgb, PixelFormat::RGB565, {}, (1 << 11) | (50 << 5) | 3},
        {PixelFormat::RGB888, rgb, PixelFormat::I8, {124}},
        {PixelFormat::RGB888, rgb, PixelFormat::AI88, {124, 255}},
        {PixelFormat::RGB888, rgb, PixelFormat::RGBA4444, {}, 0x0C1F},
        {PixelFormat::RGB888, rgb, PixelFormat::RGB5A1, {}, (1 << 11) | (25 << 6) | (3 << 1) | 1},
        {PixelFormat::RGBA8888, rgba, PixelFormat::RGB888, {255, 128, 0}},
        {PixelFormat::RGBA8888, rgba, PixelFormat::RGB565, {}, 0xFC00},
        {PixelFormat::RGBA8888, rgba, PixelFormat::A8, {255}},
        {PixelFormat::RGBA8888, rgba, PixelFormat::I8, {151}},
        {PixelFormat::RGBA8888, rgba, PixelFormat::AI88, {151, 255}},
        {PixelFormat::RGBA8888, rgba, PixelFormat::RGBA4444, {}, 0xF80F},
        {PixelFormat::RGBA8888, rgba, PixelFormat::RGB5A1, {}, 0xFC01},
    };
    // A run of the same pixel: every pixel of it is converted, each at its
    // own place.
    constexpr size_t kRun = 5;
    for (const Conversion& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        std::vector<unsigned char> run;
        // Five copies of one pixel make a run, so a conversion that wrote only the first pixel or
        // used the wrong stride fails the per-pixel check.
        for (size_t i = 0; i < kRun; ++i)
            run.insert(run.end(), c.pixel.begin(), c.pixel.end());
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        const PixelFormat result = Texture2D::convertDataToFormat(
            run.data(), static_cast<ssize_t>(run.size()), c.from, c.to, &out, &outLen);
        ASSERT_EQ(result, c.to);
        // A converted result must be a new buffer, which is also what makes the delete[] below
        // apply to memory the conversion allocated.
        ASSERT_NE(out, run.data());
        const size_t outBytes = c.word >= 0 ? 2 : c.expected.size();
        // The output length is the pixel count times the target's bytes per pixel. For example,
        // five RGB565 pixels give 10 bytes.
        ASSERT_EQ(static_cast<size_t>(outLen), kRun * outBytes);
        for (size_t i = 0; i < kRun; ++i) {
            const unsigned char* pixel = out + i * outBytes;
            if (c.word >= 0) {
                uint16_t word = 0;
                // memcpy avoids an unaligned read and yields the word in native byte order.
                std::memcpy(&word, pixel, 2);
                EXPECT_EQ(word, c.word) << "pixel " << i;
            } else {
                EXPECT_EQ(std::vector<unsigned char>(pixel, pixel + outBytes), c.expected) << "pixel " << i;
            }
        }
        delete[] out;
    }
}

TEST(Texture2DTest, PairsWithoutAConversionKeepTheSourceData) {
    const unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        PixelFormat from;
        PixelFormat to;
    } cases[] = {
        {PixelFormat::RGBA8888, PixelFormat::RGBA8888},
        {PixelFormat::RGBA8888, PixelFormat::AUTO},
        {PixelFormat::RGB565, PixelFormat::RGBA8888},
        {PixelFormat::A8, PixelFormat::RGBA8888},
        {PixelFormat::I8, PixelFormat::A8},
        {PixelFormat::RGB888, PixelFormat::A8},
        {PixelFormat::RGBA8888, PixelFormat::BGRA8888},
        {PixelFormat::PVRTC4, PixelFormat::RGBA8888},
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        // No pair here has a conversion, including same-format and compressed sources. The source
        // format comes back with out pointing at the caller's bytes and the length unchanged, so
        // nothing is allocated and nothing is freed.
        EXPECT_EQ(Texture2D::convertDataToFormat(pixels, 8, c.from, c.to, &out, &outLen), c.from);
        EXPECT_EQ(out, pixels);
        EXPECT_EQ(outLen, 8);
    }
}

TEST(Texture2DTest, ConversionCoversEveryWholePixel) {
    const unsigned char rgb[7] = {1, 2, 3, 4, 5, 6, 99}; // two pixels and a stray byte
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    // Seven RGB888 bytes hold two whole pixels and one stray byte. The output covers just the two,
    // 8 bytes with alpha 255 added to each, and drops the stray 99.
    ASSERT_EQ(
        Texture2D::convertDataToFormat(rgb, 7, PixelFormat::RGB888, PixelFormat::RGBA8888, &out, &outLen),
        PixelFormat::RGBA8888);
    EXPECT_EQ(std::vector<unsigned char>(out, out + outLen),
              (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
    delete[] out;
}

} // namespace
} // namespace ember
