#include "ember/graphics/textures/Image.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

TEST(ImageTest, StartsEmptyWithNoFormat) {
    auto* image = new Image();
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getDataLen(), 0);
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(image->getRenderFormat(), Texture2D::PixelFormat::NONE);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_FALSE(image->isCompressed());
    image->release();
}

TEST(ImageTest, RawDataIsCopiedAsRGBA8888) {
    std::vector<unsigned char> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 8, 2, 1, 8, true));
    pixels[0] = 99; // the image holds its own copy
    EXPECT_EQ(image->getData()[0], 1);
    EXPECT_EQ(image->getDataLen(), 8);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 1);
    EXPECT_EQ(image->getRenderFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    image->release();
}

TEST(ImageTest, RawDataShorterThanItsSizeOrEmptyIsRefused) {
    const unsigned char pixels[16] = {};
    const struct {
        const char* name;
        const unsigned char* data;
        ssize_t length;
        int width;
        int height;
    } cases[] = {
        {"shorter than 2 x 2 x 4", pixels, 15, 2, 2},
        {"zero width", pixels, 16, 0, 4},
        {"zero height", pixels, 16, 4, 0},
        {"negative size", pixels, 16, -2, -2},
        {"no data", nullptr, 16, 2, 2},
    };
    for (const auto& c : cases) {
        auto* image = new Image();
        EXPECT_FALSE(image->initWithRawData(c.data, c.length, c.width, c.height, 8)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        image->release();
    }
}

TEST(ImageTest, UndecodableInputIsRefused) {
    const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5};
    auto* image = new Image();
    EXPECT_FALSE(image->initWithImageData(junk, sizeof(junk)));
    EXPECT_FALSE(image->initWithImageData(nullptr, 0));
    EXPECT_FALSE(image->initWithImageFile("/nonexistent/image.png"));
    EXPECT_EQ(image->getData(), nullptr);
    image->release();
}

TEST(ImageTest, PvrPremultipliedFlagRoundTrips) {
    const bool saved = Image::getPVRImagesHavePremultipliedAlpha();
    Image::setPVRImagesHavePremultipliedAlpha(true);
    EXPECT_TRUE(Image::getPVRImagesHavePremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(false);
    EXPECT_FALSE(Image::getPVRImagesHavePremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(saved);
}

} // namespace
} // namespace ember
