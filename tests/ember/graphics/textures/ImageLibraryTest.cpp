/*
 * Tests that Image decodes PNG, JPEG, TIFF and WebP files built in memory by the ImageTestSupport
 * helpers. Each test makes a file, decodes it through the shared ImageDecodingTest fixture, and
 * checks the file type, render format, premultiplication, size and pixels the decoder reports.
 * Other tests damage the files by truncating them, cutting a JPEG scan short, pointing a TIFF
 * strip past the end or enlarging a PNG header. Every damaged file must be refused rather than
 * give partly filled pixels.
 */
#include "ember/graphics/textures/Image.h"

#include "tests/ember/graphics/textures/ImageTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <vector>

namespace ember::test {
namespace {

using ImagePngTest = ImageDecodingTest;

// Each case gives a PngSpec (width, height, colour type, bit depth, interlaced flag and samples,
// plus palette and transparency entries where used) and the format, premultiplication and bytes
// the decoder must produce. For the first case, colour (200, 100, 50) at alpha 128 premultiplies
// to 200*128/255 ≈ 100, 50 and 25, and alpha 0 gives all zeros. A 1-bit grey sample of 1 expands
// to 255. The 4-bit palette indices 1 and 0 pick entries (6, 5, 4) and (9, 8, 7). A grey key of 40
// makes that pixel's alpha 0, so AI88 holds value and alpha pairs (40, 0) and (90, 255).
TEST_F(ImagePngTest, ColourTypesDecodeToTheirRenderFormats) {
    const struct {
        const char* name;
        PngSpec spec;
        PixelFormat format;
        bool premultiplied;
        Bytes pixels;
    } cases[] = {
        {"RGBA premultiplied",
         {3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {200, 100, 50, 128, 200, 100, 50, 255, 200, 100, 50, 0}},
         PixelFormat::RGBA8888,
         true,
         {100, 50, 25, 128, 200, 100, 50, 255, 0, 0, 0, 0}},
        {"RGB",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}},
         PixelFormat::RGB888,
         false,
         {1, 2, 3, 4, 5, 6}},
        {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {7, 250}}, PixelFormat::I8, false, {7, 250}},
        {"grey 1-bit",
         {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {1, 0, 1}},
         PixelFormat::I8,
         false,
         {255, 0, 255}},
        {"grey and alpha, not premultiplied",
         {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {200, 10}},
         PixelFormat::AI88,
         false,
         {200, 10}},
        {"palette with transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {200, 100, 50, 10, 20, 30}, {128, 255}},
         PixelFormat::RGBA8888,
         true,
         {100, 50, 25, 128, 10, 20, 30, 255}},
        {"palette 4-bit without transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {1, 0}, {9, 8, 7, 6, 5, 4}},
         PixelFormat::RGB888,
         false,
         {6, 5, 4, 9, 8, 7}},
        {"16-bit RGBA keeps the high bytes",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {0x1234, 0xABCD, 0xFF00, 0xFFFF}},
         PixelFormat::RGBA8888,
         true,
         {0x12, 0xAB, 0xFF, 0xFF}},
        {"grey with a transparent key",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {40, 90}, {}, {40}},
         PixelFormat::AI88,
         false,
         {40, 0, 90, 255}},
    };
    // The case name is streamed into every assertion so a failure shows which colour type broke.
    for (const auto& c : cases) {
        bool ok = false;
        ImagePtr image = decode(makePng(c.spec), &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::PNG) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.name;
        EXPECT_EQ(image->getWidth(), c.spec.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.spec.height) << c.name;
        EXPECT_EQ(pixelsOf(*image), c.pixels) << c.name;
    }
}

// A 9 x 7 size is odd in both directions, so the interlaced passes do not divide it evenly. Only
// the interlaced flag differs between the two files, so the decoded bytes must match exactly.
TEST_F(ImagePngTest, InterlacedGivesTheSamePixelsAsPlain) {
    PngSpec spec{9, 7, PNG_COLOR_TYPE_RGB, 8, false, {}};
    for (int i = 0; i < 9 * 7 * 3; ++i)
        spec.samples.push_back(static_cast<uint16_t>(i * 7 % 256));
    ImagePtr plain = decode(makePng(spec));
    spec.interlaced = true;
    ImagePtr interlaced = decode(makePng(spec));
    ASSERT_NE(plain->getData(), nullptr);
    ASSERT_NE(interlaced->getData(), nullptr);
    EXPECT_EQ(pixelsOf(*plain), pixelsOf(*interlaced));
}

TEST_F(ImagePngTest, EveryTruncationFails) {
    const PngSpec spec{2, 2,     PNG_COLOR_TYPE_RGB_ALPHA,
                       8, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    expectEveryPrefixFails(makePng(spec), "PNG");
}

// In a PNG the 8-byte signature is followed by the header chunk's length (4 bytes) and type at
// byte 12. Width and height are stored big-endian at bytes 16 and 20, and the chunk's CRC at byte
// 29.
TEST_F(ImagePngTest, SizesBeyondTheLimitAreRefusedBeforeAllocating) {
    // A valid header for 20000 x 20000 pixels and no pixel data: refused from
    // the header, without asking for 1.6 GB.
    Bytes file = makePng({1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {1, 2, 3, 4}});
    const uint32_t side = 20000;
    // The same big-endian value is written into both the width field at 16 and the height field at
    // 20.
    for (int at : {16, 20}) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
    }
    // The header chunk's CRC must match for libpng to read on.
    const uLong crc = crc32(crc32(0, nullptr, 0), file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    expectFails(file, "PNG of 20000 x 20000");
}

using ImageJpegTest = ImageDecodingTest;

// JPEG is lossy, so pixels are compared with a tolerance rather than exactly. The 8 x 8 grey image
// must come back as one I8 byte per pixel, 64 in all.
TEST_F(ImageJpegTest, GreyAndColourDecode) {
    const std::vector<uint8_t> grey(8 * 8, 77);
    bool ok = false;
    ImagePtr image = decode(makeJpeg(8, 8, 1, grey), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), Image::Format::JPG);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(image->getDataLen(), 64);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    for (uint8_t v : pixelsOf(*image))
        EXPECT_NEAR(v, 77, 2);

    // The second image reuses ok and image. It is 16 x 8 RGB, all one colour, and must decode to
    // three bytes per pixel.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 8; ++i)
        rgb.insert(rgb.end(), {200, 40, 90});
    image = decode(makeJpeg(16, 8, 3, rgb), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image->getWidth(), 16);
    EXPECT_EQ(image->getHeight(), 8);
    const Bytes pixels = pixelsOf(*image);
    ASSERT_EQ(pixels.size(), 16u * 8 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        EXPECT_NEAR(pixels[i], 200, 3);
        EXPECT_NEAR(pixels[i + 1], 40, 3);
        EXPECT_NEAR(pixels[i + 2], 90, 3);
    }
}

// A four-component JPEG has no RGB render format here, so decoding must fail rather than return a
// guessed conversion.
TEST_F(ImageJpegTest, CmykCannotBeTurnedIntoRgbAndFails) {
    expectFails(makeJpeg(8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 30)), "CMYK JPEG");
}

// The stub is the start-of-image marker FF D8 followed by the first bytes of an APP0 segment,
// ending in the middle of its length field.
TEST_F(ImageJpegTest, StubsAndTruncationsFail) {
    expectFails({0xFF, 0xD8, 0xFF, 0xE0, 0x00}, "5-byte stub");
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 13);
    // Cut anywhere, including mid-scan where the library would paint the
    // missing rows grey and carry on.
    expectEveryPrefixFails(makeJpeg(16, 16, 3, rgb, 90), "JPEG", 5);
}

// Finds the start-of-scan marker FF DA and skips its segment. The two-byte big-endian length
// counts itself, so the scan data begins at i + 2 + length.
TEST_F(ImageJpegTest, ScanCutShortBeforeAMarkerFails) {
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 13);
    const Bytes file = makeJpeg(16, 16, 3, rgb, 90);
    size_t scan = 0; // first byte after the start-of-scan segment
    for (size_t i = 0; i + 3 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            scan = i + 2 + (static_cast<size_t>(file[i + 2]) << 8 | file[i + 3]);
            break;
        }
    }
    // The marker can only be found at index 2 or later, so scan stays 0 only when no start-of-scan
    // was found.
    ASSERT_GT(scan, 0u);
    // The library meets the end-of-image marker while the scan still needs
    // bits, warns, and would paint the rest grey.
    for (size_t cut = scan + 1; cut + 4 < file.size(); ++cut) {
        // Keeps the first cut bytes and appends the end-of-image marker FF D9, so the file ends
        // properly but its scan is incomplete.
        Bytes damaged(file.begin(), file.begin() + static_cast<long>(cut));
        damaged.insert(damaged.end(), {0xFF, 0xD9});
        expectFails(damaged, "scan cut to " + std::to_string(cut - scan) + " bytes, then a marker");
    }
}

using ImageTiffTest = ImageDecodingTest;

// Each case is a 1 x 2 TIFF. Whatever the input, the output must be RGBA8888, premultiplied, top
// row first. Grey 5 becomes (5, 5, 5, 255), and RGB gains alpha 255.
TEST_F(ImageTiffTest, DecodesToTopDownRgba) {
    const struct {
        const char* name;
        int samplesPerPixel;
        bool bigEndian;
        std::vector<uint8_t> samples; // 1 x 2: top row, then bottom
        Bytes pixels;
    } cases[] = {
        {"RGB", 3, false, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"RGB big-endian", 3, true, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"grey", 1, false, {5, 250}, {5, 5, 5, 255, 250, 250, 250, 255}},
        // Unassociated alpha comes back premultiplied by libtiff.
        {"RGBA", 4, false, {200, 100, 50, 255, 200, 100, 50, 0}, {200, 100, 50, 255, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Bytes file = makeTiff(1, 2, c.samplesPerPixel, c.samples, c.bigEndian);
        ASSERT_FALSE(file.empty()) << c.name;
        // The first byte is the TIFF byte-order mark, 'M' for big-endian and 'I' for
        // little-endian. This confirms that makeTiff honoured the flag before decoding.
        EXPECT_EQ(file[0], c.bigEndian ? 'M' : 'I') << c.name;
        bool ok = false;
        ImagePtr image = decode(file, &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::TIFF) << c.name;
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888) << c.name;
        EXPECT_TRUE(image->hasPremultipliedAlpha()) << c.name;
        EXPECT_EQ(pixelsOf(*image), c.pixels) << c.name;
    }
}

// The samples are a 4 x 4 RGB ramp, so any truncated prefix that decoded would show wrong bytes
// rather than zeros.
TEST_F(ImageTiffTest, EveryTruncationFails) {
    // Without the raster the pixels would be whatever memory held.
    std::vector<uint8_t> samples(4 * 4 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i);
    expectEveryPrefixFails(makeTiff(4, 4, 3, samples), "TIFF", 5);
}

// Points the last strip of a little-endian, one-row-per-strip file (as
// makeTiff writes it) past the end of the file.
bool loseLastStrip(Bytes& file) {
    // These helpers read little-endian values, so this works only on files makeTiff writes without
    // the big-endian flag.
    auto read16 = [&file](size_t at) { return static_cast<uint32_t>(file[at] | file[at + 1] << 8); };
    auto read32 = [&file, &read16](size_t at) { return read16(at) | read16(at + 2) << 16; };
    // The offset of the first IFD is the 32-bit value at byte 4. The IFD starts with a 16-bit
    // entry count followed by 12-byte entries of tag, type, count and value.
    const size_t ifd = read32(4);
    for (uint32_t i = 0, count = read16(ifd); i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        // Looks for tag 273 (StripOffsets) of type 4 (32-bit) with at least two strips. With two
        // or more offsets the values don't fit in the entry, so its last field points to the
        // offset array instead.
        if (read16(entry) != 273 || read16(entry + 2) != 4 || read32(entry + 4) < 2) continue;
        // The last strip's offset sits 4 bytes per earlier strip past the start of the array. For
        // 4 strips that is array + 12.
        const size_t last = read32(entry + 8) + 4 * (read32(entry + 4) - 1);
        const uint32_t beyond = static_cast<uint32_t>(file.size() + 100);
        for (int b = 0; b < 4; ++b)
            file[last + b] = static_cast<uint8_t>(beyond >> (8 * b));
        return true;
    }
    // No suitable StripOffsets entry was found, and the file is left unchanged.
    return false;
}

// A 4 x 4 RGB file written one row per strip has four strips. Only the last one is redirected, so
// the first three still read correctly and the whole decode must fail anyway.
TEST_F(ImageTiffTest, AStripThatCannotBeReadFailsTheWholeImage) {
    // A hostile header can also ask for thousands of huge strips that are not
    // there: reading on past the first missing one takes seconds and fills
    // the rest with the previous strip's bytes.
    std::vector<uint8_t> samples(4 * 4 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i);
    Bytes file = makeTiff(4, 4, 3, samples);
    ASSERT_TRUE(loseLastStrip(file));
    expectFails(file, "TIFF with its last strip missing");
}

using ImageWebpTest = ImageDecodingTest;

// A 2 x 2 image whose alphas are 128, 255, 0 and 90. These colours must come back unpremultiplied
// and byte-exact.
TEST_F(ImageWebpTest, LosslessDecodesExactlyWithoutPremultiplying) {
    const std::vector<uint8_t> rgba = {200, 100, 50, 128, 1, 2, 3, 255, 9, 8, 7, 0, 60, 70, 80, 90};
    bool ok = false;
    ImagePtr image = decode(makeWebp(2, 2, rgba), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    // Lossless WebP may drop the colour of fully transparent pixels.
    Bytes pixels = pixelsOf(*image);
    ASSERT_EQ(pixels.size(), rgba.size());
    // Bytes 8 to 10 are the colour of the third pixel, whose alpha is 0. They are reset to the
    // input values so that only the kept bytes are compared.
    pixels[8] = 9;
    pixels[9] = 8;
    pixels[10] = 7;
    EXPECT_EQ(pixels, Bytes(rgba.begin(), rgba.end()));
}

// Every byte of the 8 x 8 RGBA input differs from its neighbours by 31 mod 256.
TEST_F(ImageWebpTest, EveryTruncationFails) {
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 31);
    expectEveryPrefixFails(makeWebp(8, 8, rgba), "WebP", 13);
}

} // namespace
} // namespace ember::test
