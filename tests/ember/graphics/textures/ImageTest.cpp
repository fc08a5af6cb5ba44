/*
 * Exercises Image end to end: construction defaults, copying raw pixels, refusing bad sizes and
 * undecodable bytes, the process-wide PVR premultiplied flag, format detection from leading bytes,
 * the device pixel format chosen when no GPU capability is configured, unwrapping gzip and EMZ
 * containers, and reading files from disk. Every image made with new ends with release(), either
 * directly or through ImagePtr. The decoding fixture resets the Configuration singleton so that
 * compressed data takes the software path. A failed init is expected to leave the image empty,
 * with null data, rather than holding pixels from an earlier success.
 */
#include "ember/graphics/textures/Image.h"

#include "ember/foundation/files/FileUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace ember {
namespace {

TEST(ImageTest, StartsEmptyWithNoFormat) {
    auto* image = new Image();
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getDataLen(), 0);
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::NONE);
    // A fresh image reports premultiplied alpha as true even though it holds no pixels.
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_FALSE(image->isCompressed());
    image->release();
}

TEST(ImageTest, RawDataIsCopiedAsRGBA8888) {
    std::vector<unsigned char> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    auto* image = new Image();
    // Eight bytes cover 2 x 1 pixels at 4 bytes each, which is exactly the size this call needs.
    // The bits-per-component argument is 8, and the last argument marks the data as premultiplied.
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 8, 2, 1, 8, true));
    pixels[0] = 99; // the image holds its own copy
    // The first byte still reads 1 after the caller overwrote its buffer.
    EXPECT_EQ(image->getData()[0], 1);
    EXPECT_EQ(image->getDataLen(), 8);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 1);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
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
        // Each case must fail and leave the data null. A 2 x 2 image at 4 bytes per pixel needs 16
        // bytes, so 15 is refused. A zero or negative dimension, or a null pointer, is refused
        // even when 16 bytes are available.
        EXPECT_FALSE(image->initWithRawData(c.data, c.length, c.width, c.height, 8)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        image->release();
    }
}

TEST(ImageTest, UndecodableInputIsRefused) {
    // Begins with the first four bytes of a PNG signature but not the rest, so it must be refused
    // like any other junk.
    const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5};
    auto* image = new Image();
    EXPECT_FALSE(image->initWithImageData(junk, sizeof(junk)));
    // Null data with zero length and a path that does not exist are refused the same way, and none
    // of the three attempts leaves data behind.
    EXPECT_FALSE(image->initWithImageData(nullptr, 0));
    EXPECT_FALSE(image->initWithImageFile("/nonexistent/image.png"));
    EXPECT_EQ(image->getData(), nullptr);
    image->release();
}

TEST(ImageTest, PvrPremultipliedFlagRoundTrips) {
    // The flag is shared by every Image, so its prior value is saved and put back at the end for
    // tests that run later.
    const bool saved = Image::getPVRImagesHavePremultipliedAlpha();
    Image::setPVRImagesHavePremultipliedAlpha(true);
    EXPECT_TRUE(Image::getPVRImagesHavePremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(false);
    EXPECT_FALSE(Image::getPVRImagesHavePremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(saved);
}

} // namespace
} // namespace ember

#include "tests/ember/graphics/textures/ImageTestSupport.h"

#include <png.h>

namespace ember::test {
namespace {

TEST(ImageDetectionTest, SignaturesAndTheirMinimumLengths) {
    // Builds a zero-filled buffer of the given length with the listed bytes at its start, so each
    // case places a signature and sets the total length separately.
    auto bytes = [](std::initializer_list<int> head, size_t length) {
        Bytes out(length, 0);
        size_t i = 0;
        for (int v : head)
            out[i++] = static_cast<uint8_t>(v);
        return out;
    };
    // The PVR v2 tag sits at offset 44 of a 52-byte buffer, and cutting one byte off makes
    // detection refuse it.
    Bytes pvr2(52, 0);
    std::memcpy(pvr2.data() + 44, "PVR!", 4);
    // Detection compares the stated width with the encoded width: 5 against 8 is accepted as ETC,
    // while the edited copy at 4 against 8 is not.
    const Bytes pkmValid = makePkm(5, 5, {});
    Bytes pkmInvalid = pkmValid;
    pkmInvalid[13] = 4; // width 4 against encoded width 8: a difference of 4
    // Most signatures appear twice, once at the shortest length detection accepts and once a byte
    // shorter. PNG needs 9 bytes, one more than its signature, JPEG needs 5, TIFF 5, WebP 13 and
    // PVR 52. DDS and KTX pass at exactly the length of their tag.
    const struct {
        const char* name;
        Bytes data;
        Image::Format format;
    } cases[] = {
        {"PNG, 9 bytes", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 9), Image::Format::PNG},
        {"PNG signature alone", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 8),
         Image::Format::UNKNOWN},
        {"JPEG, 5 bytes", bytes({0xFF, 0xD8}, 5), Image::Format::JPG},
        {"JPEG, 4 bytes", bytes({0xFF, 0xD8}, 4), Image::Format::UNKNOWN},
        {"TIFF little-endian", bytes({'I', 'I', 0x2A, 0}, 5), Image::Format::TIFF},
        {"TIFF big-endian", bytes({'M', 'M', 0, 0x2A}, 5), Image::Format::TIFF},
        {"TIFF, 4 bytes", bytes({'I', 'I', 0x2A, 0}, 4), Image::Format::UNKNOWN},
        {"WebP, 13 bytes", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13),
         Image::Format::WEBP},
        {"WebP, 12 bytes", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 12),
         Image::Format::UNKNOWN},
        {"PVR v2", pvr2, Image::Format::PVR},
        {"PVR v2, 51 bytes", Bytes(pvr2.begin(), pvr2.end() - 1), Image::Format::UNKNOWN},
        {"PVR v3", bytes({0x50, 0x56, 0x52, 0x03}, 52), Image::Format::PVR},
        {"PKM, width 5 of 8", pkmValid, Image::Format::ETC},
        {"PKM, width 4 of 8", pkmInvalid, Image::Format::UNKNOWN},
        {"DDS", bytes({'D', 'D', 'S'}, 3), Image::Format::S3TC},
        {"KTX", bytes({0xAB, 'K', 'T', 'X'}, 4), Image::Format::ATITC},
        {"nothing known", bytes({1, 2, 3}, 20), Image::Format::UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.data.data(), static_cast<ssize_t>(c.data.size())), c.format)
            << c.name;
    }
}

TEST(ImageDetectionTest, DevicePixelFormatWithoutGpuSupport) {
    // Dropping the singleton means the next lookup starts from a configuration with no GPU
    // capability, so the answers below are the fallbacks.
    Configuration::destroyInstance();
    using PF = PixelFormat;
    // Without ETC support the data expands to RGB888, and every PVRTC variant expands to RGBA8888.
    // RGBA4444 and S3TC_DXT1 come back unchanged.
    EXPECT_EQ(Image::getDevicePixelFormat(PF::ETC), PF::RGB888);
    for (PF pvrtc : {PF::PVRTC2, PF::PVRTC2A, PF::PVRTC4, PF::PVRTC4A}) {
        EXPECT_EQ(Image::getDevicePixelFormat(pvrtc), PF::RGBA8888);
    }
    EXPECT_EQ(Image::getDevicePixelFormat(PF::RGBA4444), PF::RGBA4444);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::S3TC_DXT1), PF::S3TC_DXT1);
}

using ImageUnwrapTest = ImageDecodingTest;

TEST_F(ImageUnwrapTest, WrappedFilesDecodeLikeThePlainOne) {
    // A 2 x 1 RGB PNG decoded plainly gives the reference pixels that every wrapped copy must
    // reproduce.
    const Bytes png = makePng({2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}});
    ImagePtr plain = decode(png);
    ASSERT_NE(plain->getData(), nullptr);
    const Bytes expected(plain->getData(), plain->getData() + plain->getDataLen());
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"gzip", gzipWrap(png)},
        {"EMZ", emzWrap(png)},
        {"scrambled EMZ", emzWrap(png, true)},
    };
    // Each wrapper must decode, report PNG as the file type of the inner image, and yield
    // byte-identical pixels.
    for (const auto& c : cases) {
        bool ok = false;
        ImagePtr image = decode(c.file, &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::PNG) << c.name;
        EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), expected) << c.name;
    }
}

TEST_F(ImageUnwrapTest, ScrambledContainerIsLeftAsTheCallerGaveIt) {
    const Bytes file = emzWrap(makePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {9}}), true);
    Bytes buffer = file;
    // Two rounds run on the same buffer. If decoding unscrambled the caller's bytes in place, the
    // buffer would no longer equal the file after the first round.
    for (int round = 0; round < 2; ++round) {
        ImagePtr image(new Image());
        EXPECT_TRUE(image->initWithImageData(buffer.data(), static_cast<ssize_t>(buffer.size()))) << round;
        EXPECT_EQ(buffer, file) << round;
    }
}

TEST_F(ImageUnwrapTest, BrokenWrappersFail) {
    const Bytes png = makePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {9}});
    Bytes gzip = gzipWrap(png);
    Bytes emz = emzWrap(png);
    Bytes emzLying = emz;
    emzLying[15] = static_cast<uint8_t>(emzLying[15] + 1); // claims one byte more
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"gzip cut short", Bytes(gzip.begin(), gzip.begin() + static_cast<long>(gzip.size() / 2))},
        {"gzip header alone", {0x1F, 0x8B}},
        {"EMZ cut short", Bytes(emz.begin(), emz.begin() + 20)},
        {"EMZ length that does not match", emzLying},
        {"gzip of nothing", gzipWrap({})},
        {"gzip of junk", gzipWrap({1, 2, 3})},
    };
    // Every case must fail and leave the image empty. The cases cover truncated streams, a bare
    // gzip magic, an EMZ whose length field is one too large, and gzip payloads that hold nothing
    // or hold something that is not an image.
    for (const auto& c : cases)
        expectFails(c.file, c.name);
}

TEST_F(ImageUnwrapTest, AFailedDecodeLeavesTheEarlierImageNowhere) {
    // Reusing an image: a failure empties it rather than keeping stale pixels.
    ImagePtr image = decode(makeTga(3, 1, 1, 8, 0x20, {5}));
    ASSERT_NE(image->getData(), nullptr);
    // Same TGA header as the first image but with no pixel bytes, so this decode on the reused
    // image fails.
    const Bytes bad = makeTga(3, 1, 1, 8, 0x20, {});
    EXPECT_FALSE(image->initWithImageData(bad.data(), static_cast<ssize_t>(bad.size())));
    expectEmpty(*image, "after a failed decode");
}

} // namespace
} // namespace ember::test

namespace ember::test {
namespace {

TEST(ImageFileTest, FilesAreReadWholeAndDecoded) {
    char path[] = "/tmp/ember-image-file-XXXXXX";
    // mkstemp replaces the XXXXXX in place with a unique name and returns an open descriptor, so
    // path then names the real file.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const Bytes tga = makeTga(3, 2, 1, 8, 0x20, {4, 5});
    ASSERT_EQ(write(fd, tga.data(), tga.size()), static_cast<ssize_t>(tga.size()));
    close(fd);

    ImagePtr threadSafe(new Image());
    // The thread-safe variant takes the FileUtils instance explicitly and records the path it was
    // given. The 2 x 1 TGA at 8 bits per pixel yields 2 bytes of data.
    EXPECT_TRUE(threadSafe->initWithImageFileThreadSafe(path, FileUtils::getInstance()));
    EXPECT_EQ(threadSafe->getFilePath(), path);
    EXPECT_EQ(threadSafe->getDataLen(), 2);

    ImagePtr looked(new Image());
    EXPECT_TRUE(looked->initWithImageFile(path));
    EXPECT_EQ(looked->getWidth(), 2);
    unlink(path);
    // After unlink the path no longer exists, so reading it again fails.
    EXPECT_FALSE(looked->initWithImageFileThreadSafe(path, FileUtils::getInstance()));
}

} // namespace
} // namespace ember::test
