/*
 * Uploads pixel data to GL through Texture2D under a GL fixture and reads the texels back by
 * drawing them. The tests check format, unpack alignment, size, filtering and premultiplication.
 * Raw buffers, decoded PNG and DDS images, and text drawn through an installed TextDrawing all end
 * in the same upload. A failed upload is expected to leave GL name 0 and no pending GL error. One
 * case ties file names to textures through the file service's search paths, and the last test runs
 * with no current context at all.
 */
#include "ember/graphics/textures/Texture2D.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/TextDrawing.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "ember/graphics/textures/TextureCache.h"
#include "tests/support/PixelTarget.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/GLFixture.h"
#include "tests/support/TempFolder.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ember {
namespace {

using PixelFormat = Texture2D::PixelFormat;
using test::Bytes;
using test::Rgba;

// Opaque red as read back, shared by several expectations.
const Rgba RED = {255, 0, 0, 255};

// GL_UNPACK_ALIGNMENT as the last upload left it. Each case compares it with the row length of its
// own pixels.
GLint unpackAlignment() {
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    return alignment;
}

// Binds through GL's state cache before the query, since glGetTexParameteriv reads whichever 2D
// texture is bound; the texture stays bound afterwards.
GLint boundTextureParameter(Texture2D* texture, GLenum parameter) {
    GL::bindTexture2D(texture->getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// Packs the 16-bit texel values two bytes each, so two values give a 4-byte buffer.
Bytes words(std::initializer_list<uint16_t> values) {
    Bytes bytes(values.size() * 2);
    std::memcpy(bytes.data(), std::data(values), bytes.size()); // native order, as GL reads them
    return bytes;
}

class TextureUploadTest : public test::GLTest {
protected:
    // An RGBA8888 default makes decoded images come out in a known format. The old default is kept
    // so TearDown can restore it for other tests.
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) return;
        savedFormat_ = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
        texture_ = new Texture2D();
    }

    void TearDown() override {
        safeRelease(texture_);
        Texture2D::setDefaultAlphaPixelFormat(savedFormat_);
        // Frees the images made autoreleased by decoded() along with anything else autoreleased
        // during the test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Autoreleased, so TearDown's pool clear frees it. A failed decode is reported, but the image
    // is still returned.
    Image* decoded(const Bytes& file) {
        auto* image = new Image();
        image->autorelease();
        EXPECT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        return image;
    }

    Texture2D* texture_ = nullptr;
    PixelFormat savedFormat_ = PixelFormat::AUTO;
};

TEST_F(TextureUploadTest, EveryUncompressedFormatUploadsWithRowsThatNeedNoPadding) {
    struct Case {
        const char* name;
        PixelFormat format;
        int width;
        int height;
        Bytes pixels;
        GLint alignment;
        std::vector<Rgba> texels; // image order, as drawn
    };
    // Each case's alignment is the largest of 8, 4, 2 and 1 that divides the row length. Two
    // RGBA8888 pixels make 8 bytes, so 8; three RGB888 pixels make 9, so 1; two RGB565 pixels make
    // 4, so 4; one A8 pixel makes 1, so 1.
    const Case cases[] = {
        {"RGBA8888, 8-byte rows",
         PixelFormat::RGBA8888,
         2,
         1,
         {255, 0, 0, 255, 0, 0, 255, 255},
         8,
         {RED, {0, 0, 255, 255}}},
        // 9-byte rows: with any larger alignment the second row would be read
        // from the wrong bytes.
        {"RGB888, 9-byte rows",
         PixelFormat::RGB888,
         3,
         2,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         1,
         {RED, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}}},
        {"RGB565, 4-byte rows",
         PixelFormat::RGB565,
         2,
         1,
         words({0xF800, 0x07E0}),
         4,
         {RED, {0, 255, 0, 255}}},
        {"RGBA4444", PixelFormat::RGBA4444, 1, 1, words({0xF80F}), 2, {{255, 136, 0, 255}}},
        {"RGB5A1", PixelFormat::RGB5A1, 1, 1, words({0x003F}), 2, {{0, 0, 255, 255}}},
        {"I8, 3-byte rows",
         PixelFormat::I8,
         3,
         1,
         {0, 77, 255},
         1,
         {{0, 0, 0, 255}, {77, 77, 77, 255}, {255, 255, 255, 255}}},
        {"AI88", PixelFormat::AI88, 1, 1, {200, 100}, 2, {{200, 200, 200, 100}}},
        {"A8", PixelFormat::A8, 1, 1, {99}, 1, {{0, 0, 0, 99}}},
    };
    // The same texture is initialised again for each case, and the size check on the readback
    // shows it holds only that case's pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(texture_->initWithData(c.pixels.data(), static_cast<ssize_t>(c.pixels.size()), c.format,
                                           c.width, c.height));
        EXPECT_NE(texture_->getName(), 0u);
        EXPECT_EQ(unpackAlignment(), c.alignment);
        EXPECT_EQ(texture_->getPixelFormat(), c.format);
        // A maxS of 1 means the texture is sampled across its full width, with no padded area to
        // the right.
        EXPECT_EQ(texture_->getMaxS(), 1.0f);
        EXPECT_EQ(texture_->getContentSizeInPixels(),
                  Size(static_cast<float>(c.width), static_cast<float>(c.height)));
        // Every uncompressed upload is expected to take the plain position-texture program.
        EXPECT_EQ(texture_->getGLProgram(),
                  GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
        const std::vector<Rgba> drawn = test::readTexels(texture_);
        ASSERT_EQ(drawn.size(), c.texels.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_TRUE(drawn[i].near(c.texels[i], 1)) << "texel " << i << ": " << drawn[i];
    }
}

TEST_F(TextureUploadTest, DecodedImagesBecomeTexturesInTheDefaultFormat) {
    // A grey PNG and an RGB PNG, both three pixels wide: converted to
    // RGBA8888 their rows are 12 bytes.
    struct Case {
        const char* name;
        test::PngSpec spec;
        std::vector<Rgba> texels;
    };
    const Case cases[] = {
        {"grey",
         test::PngSpec(3, 1, 0, 8, false, {0, 77, 255}),
         {{0, 0, 0, 255}, {77, 77, 77, 255}, {255, 255, 255, 255}}},
        {"rgb",
         test::PngSpec(3, 1, 2, 8, false, {255, 0, 0, 0, 255, 0, 1, 2, 3}),
         {RED, {0, 255, 0, 255}, {1, 2, 3, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image* image = decoded(test::makePng(c.spec));
        ASSERT_TRUE(texture_->initWithImage(image));
        EXPECT_EQ(texture_->getPixelFormat(), PixelFormat::RGBA8888);
        // Rows of 12 bytes divide by 4 but not by 8, so 4 is the expected alignment.
        EXPECT_EQ(unpackAlignment(), 4);
        const std::vector<Rgba> drawn = test::readTexels(texture_);
        ASSERT_EQ(drawn.size(), c.texels.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i], c.texels[i]) << "texel " << i;
    }

    const unsigned char premultiplied[4] = {64, 0, 0, 128};
    Image* raw = new Image();
    raw->autorelease();
    // The raw data is flagged premultiplied, and hasPremultipliedAlpha follows that flag.
    ASSERT_TRUE(raw->initWithRawData(premultiplied, 4, 1, 1, 8, true));
    ASSERT_TRUE(texture_->initWithImage(raw));
    EXPECT_TRUE(texture_->hasPremultipliedAlpha());
}

// The search path lets the short name reach the same file as the full path. The cache files the
// texture once and answers both keys, and removing it by the short name empties the cache.
TEST_F(TextureUploadTest, TheCacheKeepsOneTexturePerFileWhateverNameReachedIt) {
    const host::testing::TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string folder = temp.path();
    const std::string fullPath = folder + "/red.png";
    {
        const Bytes png = test::makePng(test::PngSpec(1, 1, 2, 8, false, {255, 0, 0}));
        std::ofstream out(fullPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    // The folder gets a trailing slash, and the short name is looked up under it.
    files->setSearchPaths({folder + "/"});

    auto* cache = new TextureCache();
    Texture2D* byName = cache->addImage("red.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache->addImage(fullPath), byName);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey(fullPath), byName);
    EXPECT_EQ(cache->getTextureForKey("red.png"), byName);
    // Removal by the short name also drops the entry found under the full path, leaving a count of
    // 0.
    cache->removeTextureForKey("red.png");
    EXPECT_EQ(cache->getTextureCount(), 0u);
    cache->release();

    // Restored so that later tests get the search paths that were set before.
    files->setSearchPaths(savedPaths);
}

class CompressedTextureTest : public TextureUploadTest {
protected:
    void SetUp() override {
        TextureUploadTest::SetUp();
        if (IsSkipped()) return;
        // Compressed cases need S3TC. Without it the fixture skips after the base set-up.
        if (!Configuration::getInstance()->supportsS3TC()) GTEST_SKIP() << "GL without S3TC";
    }
};

// One 4 x 4 DXT1 block of pure red (colour 0 = 0xF800, every index 0).
const Bytes RED_DXT1_BLOCK = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

TEST_F(CompressedTextureTest, S3tcImageUploadsAsItIsAndDrawsItsColour) {
    // 8 x 4 pixels at one level make two 4 x 4 blocks, hence the block repeated twice.
    Image* image = decoded(test::makeDds(8, 4, 1, "DXT1", test::repeatBlock(RED_DXT1_BLOCK, 2)));
    ASSERT_EQ(image->getRenderFormat(), PixelFormat::S3TC_DXT1);
    ASSERT_TRUE(image->isCompressed());

    ASSERT_TRUE(texture_->initWithImage(image));
    EXPECT_NE(texture_->getName(), 0u);
    // glGetError also clears the error flag, so later checks start from no error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(texture_->getPixelFormat(), PixelFormat::S3TC_DXT1);
    // This compressed image has no premultiplied flag, and its single level gives no mipmaps.
    EXPECT_FALSE(texture_->hasPremultipliedAlpha());
    EXPECT_FALSE(texture_->hasMipmaps());
    for (const Rgba& texel : test::readTexels(texture_))
        EXPECT_EQ(texel, RED);
}

TEST_F(CompressedTextureTest, MipmappedS3tcImageGetsMipmapFiltering) {
    // 8 x 8, 4 levels: 4 + 1 + 1 + 1 blocks.
    Image* image = decoded(test::makeDds(8, 8, 4, "DXT1", test::repeatBlock(RED_DXT1_BLOCK, 7)));
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    ASSERT_TRUE(texture_->initWithImage(image));
    EXPECT_TRUE(texture_->hasMipmaps());
    // Mipmap levels from the file switch the minifying filter to a mipmap one.
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureUploadTest, RefusedOrFailedUploadsLeaveNoTexture) {
    // 16 bytes is enough for 2 x 2 RGBA8888, and the first case's 15 is one short.
    const Bytes rgba(16, 255);
    struct Case {
        const char* name;
        PixelFormat format;
        int width;
        int height;
        Bytes pixels;
    };
    const Case cases[] = {
        {"pixels shorter than the size", PixelFormat::RGBA8888, 2, 2, Bytes(15, 255)},
        {"no width", PixelFormat::RGBA8888, 0, 2, rgba},
        {"a format without an entry", PixelFormat::AUTO, 2, 2, rgba},
        {"PVRTC on a GL without it", PixelFormat::PVRTC4A, 8, 8, Bytes(32, 0)},
        // GL itself refuses a block of the wrong size.
        {"S3TC block cut short", PixelFormat::S3TC_DXT1, 4, 4, Bytes(7, 0)},
        {"compressed without data", PixelFormat::S3TC_DXT1, 4, 4, {}},
    };
    // The PVRTC case is only a refusal if the GL lacks PVRTC, and this assertion pins that down.
    ASSERT_FALSE(Configuration::getInstance()->supportsPVRTC()); // llvmpipe has none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* texture = new Texture2D();
        // An empty buffer is passed as null, so the last case reaches the upload with no data at
        // all.
        EXPECT_FALSE(texture->initWithData(c.pixels.empty() ? nullptr : c.pixels.data(),
                                           static_cast<ssize_t>(c.pixels.size()), c.format, c.width,
                                           c.height));
        EXPECT_EQ(texture->getName(), 0u);
        // Every failure must leave GL's error flag clear; otherwise the error from a refused
        // compressed upload would show up in the next caller's glGetError.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // nothing left for the next caller
        texture->release();
    }
}

TEST_F(TextureUploadTest, BgraUploadsWhereverTheGLOffersAnyBgraExtension) {
    const Configuration* config = Configuration::getInstance();
    // Either the BGRA8888 extension string or the configuration's own BGRA check is enough to run.
    if (!config->checkForGLExtension("GL_EXT_texture_format_BGRA8888") && !config->supportsBGRA8888())
        GTEST_SKIP() << "GL without BGRA textures";
    const unsigned char blueGreenRedAlpha[4] = {0, 0, 255, 255};
    // The bytes are in blue, green, red, alpha order, so read back as RGBA they must be red.
    ASSERT_TRUE(texture_->initWithData(blueGreenRedAlpha, 4, PixelFormat::BGRA8888, 1, 1));
    EXPECT_EQ(test::readTexels(texture_), std::vector<Rgba>{RED});
}

TEST_F(TextureUploadTest, FilteringFollowsAntialiasAndMipmaps) {
    const Bytes pixels(4 * 4 * 4, 200);
    ASSERT_TRUE(texture_->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                       PixelFormat::RGBA8888, 4, 4));
    // A fresh upload filters linearly and clamps at the edges.
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    texture_->setAliasTexParameters();
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // Mipmaps keep the alias choice: nearest becomes NEAREST_MIPMAP_NEAREST, and switching to
    // antialias then gives LINEAR_MIPMAP_NEAREST.
    ASSERT_TRUE(texture_->generateMipmap());
    EXPECT_TRUE(texture_->hasMipmaps());
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    texture_->setAntiAliasTexParameters();
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(boundTextureParameter(texture_, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    auto* empty = new Texture2D();
    // A texture never initialised has no GL name to build levels for.
    EXPECT_FALSE(empty->generateMipmap()); // no GL texture yet
    empty->release();
}

// Draws a fixed 4x2 bitmap and records the alignment code it was asked for.
class FixedTextDrawing : public TextDrawing {
public:
    // The constructor installs this object as the process's text drawing and the destructor
    // removes it, so a stack instance is active only inside its scope.
    FixedTextDrawing() { TextDrawing::install(this); }
    ~FixedTextDrawing() override { TextDrawing::install(nullptr); }
    // Records the alignment flags and font size it was called with and returns a 4 x 2 RGBA bitmap
    // of 0x80 bytes flagged premultiplied. The text itself is ignored.
    Data getTextureDataForText(const char*, const FontDefinition& font, uint32_t align, int& width,
                               int& height, bool& premultiplied) override {
        aligns.push_back(align);
        fontSizes.push_back(font.fontSize);
        Data data;
        std::vector<unsigned char> pixels(4 * 2 * 4, 0x80);
        data.copy(pixels.data(), static_cast<ssize_t>(pixels.size()));
        width = 4;
        height = 2;
        premultiplied = true;
        return data;
    }
    Size measureText(const char*, const FontDefinition&, const Size&) override { return Size(4, 2); }
    std::vector<uint32_t> aligns;
    std::vector<int> fontSizes;
};

TEST_F(TextureUploadTest, TextBecomesAPremultipliedTextureThroughTheInstalledDrawing) {
    FontDefinition font;
    font.fontName = "Helvetica";
    font.fontSize = 16;
    // Before any drawing is installed, text cannot become a texture.
    EXPECT_FALSE(texture_->initWithString("Morvane", font)) << "no drawing installed";

    FixedTextDrawing drawing;
    font.alignment = TextHAlignment::RIGHT;
    font.vertAlignment = TextVAlignment::BOTTOM;
    ASSERT_TRUE(texture_->initWithString("Morvane", font));
    EXPECT_NE(texture_->getName(), 0u);
    EXPECT_EQ(texture_->getPixelsWide(), 4);
    EXPECT_EQ(texture_->getPixelsHigh(), 2);
    EXPECT_TRUE(texture_->hasPremultipliedAlpha());
    EXPECT_EQ(texture_->getPixelFormat(), PixelFormat::RGBA8888);
    // Right and bottom alignment reach the drawing as one OR of two flags.
    EXPECT_EQ(drawing.aligns, std::vector<uint32_t>{TextDrawing::kAlignRight | TextDrawing::kAlignBottom});
    EXPECT_EQ(drawing.fontSizes, std::vector<int>{16});

    font.vertAlignment = static_cast<TextVAlignment>(7);
    // An alignment value outside the enum fails before the drawing is called, so the record keeps
    // its single entry.
    EXPECT_FALSE(texture_->initWithString("Morvane", font));
    EXPECT_EQ(drawing.aligns.size(), 1u);
}

// Without a current context no GL names can be had: textures and atlases
// must say so instead of keeping name 0.
TEST(TextureWithoutContextTest, CreationReportsFailure) {
    // The DDS is decoded while a headless context is current. Once that scope ends no context is
    // current, and making a texture from it must fail.
    Image* image = new Image();
    {
        test::HeadlessGLContext context;
        ASSERT_TRUE(context.isCurrent());
        // Fills the configuration from the current GL, so supportsS3TC answers for this context.
        gatherGPUInfo(Configuration::getInstance());
        ASSERT_TRUE(Configuration::getInstance()->supportsS3TC());
        const Bytes file = test::makeDds(4, 4, 1, "DXT1", RED_DXT1_BLOCK);
        ASSERT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        ASSERT_TRUE(image->isCompressed());
    }
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_EQ(texture->getName(), 0u);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    // Raw pixel data fails the same way.
    EXPECT_FALSE(texture->initWithData(pixel, 4, PixelFormat::RGBA8888, 1, 1));

    auto* atlas = new TextureAtlas();
    EXPECT_FALSE(atlas->initWithTexture(texture, 4));
    // A count of 1 means the failed atlas holds no reference to the texture.
    EXPECT_EQ(texture->getReferenceCount(), 1u); // the failed atlas let go of it
    atlas->release();
    texture->release();
    image->release();
}

} // namespace
} // namespace ember
