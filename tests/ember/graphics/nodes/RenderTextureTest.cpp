/*
 * Tests for an offscreen render target. Each test creates a texture, draws into it between begin
 * and end, and calls renderer()->render() to run what those calls queued. It then reads the result
 * back as an Image, a saved PNG, window pixels or raw GL framebuffer state. The fixture's
 * paintedTexture gives a known picture, and tests sample it on both sides of the red quarter.
 * Other tests cover size limits, depth and stencil attachments, clear flags, nesting, and refusal
 * of a repeated begin.
 */
#include "ember/graphics/nodes/RenderTexture.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Image.h"
#include "tests/support/DirectorPixelTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;

// Assumes four bytes per pixel, rows stored top-down and row-major. For example, in a 64-wide
// image, (5, 31) sits at byte (31 * 64 + 5) * 4 = 7956.
Rgba imagePixel(const Image* image, int x, int yFromTop) {
    // The cast to size_t makes the multiplication happen in size_t rather than int.
    const unsigned char* p = image->getData() + (static_cast<size_t>(yFromTop) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class RenderTextureTest : public test::DirectorPixelTest {
protected:
    Renderer* renderer() const { return director()->getRenderer(); }

    // A 64 x 32 texture cleared to blue with a red 32 x 16 layer in its
    // bottom-left quarter.
    RenderTexture* paintedTexture() {
        // Creation can fail and return null, so every caller asserts on the result before using
        // it.
        RenderTexture* texture = RenderTexture::create(64, 32);
        if (!texture) return nullptr;
        LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32, 16);
        // Clears to opaque blue. The layer is drawn at the origin, which GL puts at the
        // bottom-left, so it fills x 0..32 and y 0..16 of the 64 x 32 texture.
        texture->beginWithClear(0, 0, 1, 1);
        // Identity parent transform with the dirty flag, so the layer computes its own transform
        // afresh.
        layer->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        texture->end();
        // Until the queued commands run, the texture holds nothing drawn.
        renderer()->render();
        return texture;
    }
};

TEST_F(RenderTextureTest, DrawsWhatIsVisitedBetweenBeginAndEnd) {
    RenderTexture* texture = paintedTexture();
    ASSERT_NE(texture, nullptr);
    Image* image = texture->newImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 64);
    ASSERT_EQ(image->getHeight(), 32);
    // Image rows run top-down, so yFromTop 31 is the bottom row. Red is expected only where x < 32
    // and the row is in the bottom 16.
    EXPECT_EQ(imagePixel(image, 5, 31), (Rgba{255, 0, 0, 255}));  // bottom-left
    EXPECT_EQ(imagePixel(image, 5, 5), (Rgba{0, 0, 255, 255}));   // top-left
    EXPECT_EQ(imagePixel(image, 60, 31), (Rgba{0, 0, 255, 255})); // bottom-right
}

TEST_F(RenderTextureTest, ItsSpriteShowsThePictureUpright) {
    RenderTexture* texture = paintedTexture();
    ASSERT_NE(texture, nullptr);
    // In window coordinates the red quarter spans x 48..80 and y 29..45.
    texture->setPosition(80, 45); // centred: the picture spans (48, 29) to (112, 61)
    // A transparent-black target lets the (20, 20) check see that nothing was drawn outside the
    // picture.
    target_->clear({0, 0, 0, 0});
    texture->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer()->render();
    // Red near the picture's bottom-left and blue near its top-left means the sprite is not
    // flipped vertically.
    EXPECT_EQ(pixel(52, 33), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(52, 57), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(108, 33), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(20, 20), (Rgba{0, 0, 0, 0}));
}

TEST_F(RenderTextureTest, SavesAPngThatReadsBackAsDrawn) {
    RenderTexture* texture = paintedTexture();
    ASSERT_NE(texture, nullptr);
    host::testing::TempFolder folder;
    const std::string path = folder / "picture.png";
    std::string saved;
    ASSERT_TRUE(
        texture->saveToFile(path, [&saved](RenderTexture*, const std::string& file) { saved = file; }));
    renderer()->render();
    EXPECT_EQ(saved, path);
    // The call's return value alone does not report the outcome. Whether the write worked is read
    // back after render() through lastSaveSucceeded.
    EXPECT_TRUE(texture->lastSaveSucceeded());

    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    Image readBack;
    // The PNG bytes are decoded again, so the checks below test the file itself, not the texture.
    ASSERT_TRUE(readBack.initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));
    ASSERT_EQ(readBack.getWidth(), 64);
    ASSERT_EQ(readBack.getHeight(), 32);
    EXPECT_EQ(imagePixel(&readBack, 5, 31), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(imagePixel(&readBack, 40, 10), (Rgba{0, 0, 255, 255}));
    // When the variable is set and non-empty, a copy is written there. An empty value skips the
    // save.
    if (const char* dir = std::getenv("EMBER_TEST_SHOTS")) {
        if (*dir) texture->saveToFile(std::string(dir) + "/render-texture.png");
        renderer()->render();
    }

    // A folder that does not exist: reported, nothing written.
    ASSERT_TRUE(texture->saveToFile(folder / "missing/picture.png"));
    // The write into a folder that does not exist happens here and fails, even though the request
    // was accepted.
    renderer()->render();
    EXPECT_FALSE(texture->lastSaveSucceeded());
    // An empty path is refused at once, with nothing queued.
    EXPECT_FALSE(texture->saveToFile(""));
}

TEST_F(RenderTextureTest, RefusesSizesThatAreNoTexture) {
    // The cases below straddle this limit: max is accepted and max + 1 is refused in either
    // dimension.
    const int max = Configuration::getInstance()->getMaxTextureSize();
    struct Case {
        int width, height;
        bool made;
    };
    // Zero and negative sizes are refused, and so is INT_MAX in both dimensions.
    const Case cases[] = {
        {16, 8, true},
        {0, 8, false},
        {8, -1, false},
        {max, 1, true},
        {max + 1, 1, false},
        {1, max + 1, false},
        {INT_MAX, INT_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        RenderTexture* texture = RenderTexture::create(c.width, c.height);
        EXPECT_EQ(texture != nullptr, c.made);
        if (texture) {
            // A texture that is made keeps the exact requested width, both in its viewport and in
            // its sprite's texture.
            EXPECT_EQ(texture->getFullViewport().size.width, c.width);
            EXPECT_EQ(texture->getSprite()->getTexture()->getPixelsWide(), c.width);
        }
    }
}

TEST_F(RenderTextureTest, DepthStencilFormatDecidesTheAttachments) {
    struct Case {
        uint32_t format;
        bool depth, stencil;
    };
    // Format 0 asks for no depth or stencil renderbuffer, so no depth renderbuffer name is
    // expected.
    const Case cases[] = {
        {0, false, false},
        {RenderTexture::DEPTH_COMPONENT16, true, false},
        {RenderTexture::DEPTH24_STENCIL8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        RenderTexture* texture = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, c.format);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getDepthRenderbufferName() != 0, c.depth);
        GLint previous = 0;
        // The current binding is saved and restored around the queries, so later drawing targets
        // the same framebuffer as before.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, texture->getFramebufferName());
        GLint depthType = 0;
        GLint stencilType = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencilType);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        // The attachment's object type equals GL_RENDERBUFFER only when something is attached at
        // that point.
        EXPECT_EQ(depthType == GL_RENDERBUFFER, c.depth);
        EXPECT_EQ(stencilType == GL_RENDERBUFFER, c.stencil);
    }
}

TEST_F(RenderTextureTest, EachClearFormClearsItsBuffersAndRestoresTheClearValues) {
    RenderTexture* texture =
        RenderTexture::create(8, 8, Texture2D::PixelFormat::RGBA8888, RenderTexture::DEPTH24_STENCIL8);
    ASSERT_NE(texture, nullptr);
    const uint32_t colour = GL_COLOR_BUFFER_BIT;
    const uint32_t depth = GL_DEPTH_BUFFER_BIT;
    const uint32_t stencil = GL_STENCIL_BUFFER_BIT;

    // This clear colour is a marker. The texture's clears must leave it in place once they have
    // run.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    texture->beginWithClear(1, 0, 0, 1);
    texture->end();
    // getClearFlags reflects the form of the last beginWithClear. Passing a depth value adds the
    // depth bit, and also passing a stencil value adds the stencil bit.
    EXPECT_EQ(texture->getClearFlags(), colour);
    texture->beginWithClear(1, 0, 0, 1, 0.5f);
    texture->end();
    EXPECT_EQ(texture->getClearFlags(), colour | depth);
    texture->beginWithClear(0, 1, 0, 1, 0.5f, 3);
    texture->end();
    EXPECT_EQ(texture->getClearFlags(), colour | depth | stencil);
    renderer()->render();

    GLfloat clearColour[4] = {};
    // Checked after render(), so the clear commands have run and then put back the colour set
    // above.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_FLOAT_EQ(clearColour[0], 0.25f);
    EXPECT_FLOAT_EQ(clearColour[2], 0.75f);
    Image* image = texture->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 4, 4), (Rgba{0, 255, 0, 255})); // the last clear won
    // Resets the global clear colour so later tests start from zero.
    glClearColor(0, 0, 0, 0);
}

TEST_F(RenderTextureTest, EndRestoresTheFramebufferAndTheDirectorsMatrices) {
    RenderTexture* texture = RenderTexture::create(32, 32);
    ASSERT_NE(texture, nullptr);
    const Mat4 projection = director()->getMatrix(MatrixStackKind::PROJECTION);
    GLint before = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    // clear performs its own begin and end. The director's projection must be back immediately,
    // before anything has rendered.
    texture->clear(1, 1, 1, 1);
    EXPECT_EQ(director()->getMatrix(MatrixStackKind::PROJECTION), projection);
    renderer()->render();
    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    // After the queued clear runs, the window's framebuffer and viewport are bound again.
    EXPECT_EQ(after, before);
    EXPECT_EQ(director()->getMatrix(MatrixStackKind::PROJECTION), projection);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width_);
    EXPECT_EQ(viewport[3], height_);
}

// An inner texture begun and ended while an outer one is drawn: what the
// outer one draws afterwards keeps the outer texture's viewport, not the
// window's.
TEST_F(RenderTextureTest, ATextureDrawnInsideAnotherLeavesTheOuterViewport) {
    RenderTexture* outer = RenderTexture::create(64, 32);
    RenderTexture* inner = RenderTexture::create(16, 16);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32, 16);
    outer->beginWithClear(0, 0, 1, 1);
    // The inner pair is begun and ended while the outer texture is still begun.
    inner->beginWithClear(0, 1, 0, 1);
    inner->end();
    // The layer is drawn after the inner end. With the outer 64 x 32 viewport it fills only x <
    // 32, so (40, 31) must stay blue.
    layer->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    outer->end();
    renderer()->render();

    Image* image = outer->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 5, 31), (Rgba{255, 0, 0, 255}));  // the layer's bottom-left quarter
    EXPECT_EQ(imagePixel(image, 40, 31), (Rgba{0, 0, 255, 255})); // right of it
    EXPECT_EQ(imagePixel(image, 5, 5), (Rgba{0, 0, 255, 255}));   // above it
    Image* innerImage = inner->newImage();
    ASSERT_NE(innerImage, nullptr);
    EXPECT_EQ(imagePixel(innerImage, 8, 8), (Rgba{0, 255, 0, 255}));
    // Once everything has run, the viewport is back to the window's size.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width_);
    EXPECT_EQ(viewport[3], height_);
}

// A second begin before the end would queue the texture's group inside its
// own queue: it is refused, and so is the end that pairs with it.
TEST_F(RenderTextureTest, ASecondBeginBeforeTheEndIsRefused) {
    RenderTexture* texture = RenderTexture::create(64, 32);
    ASSERT_NE(texture, nullptr);
    const Mat4 projection = director()->getMatrix(MatrixStackKind::PROJECTION);
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32, 16);
    texture->beginWithClear(0, 0, 1, 1);
    // Each call in the lambda is made while the texture is already begun, and exactly four log
    // lines are expected from them.
    const std::vector<std::string> lines = test::captureLog([&] {
        texture->begin();
        texture->beginWithClear(0, 1, 0, 1);
        texture->clearDepth(1);
        texture->setAutoDraw(true);
        texture->draw(renderer(), Mat4::IDENTITY, 0);
        texture->setAutoDraw(false);
    });
    EXPECT_EQ(lines.size(), 4u);
    layer->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    // The matching end, which closes the first begin.
    texture->end();
    // The extra end logs one line. The projection check below shows it popped nothing more.
    EXPECT_EQ(test::captureLog([&] { texture->end(); }).size(), 1u);
    EXPECT_EQ(director()->getMatrix(MatrixStackKind::PROJECTION), projection);
    renderer()->render();

    Image* image = texture->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 5, 31), (Rgba{255, 0, 0, 255}));
    // Blue at (40, 10) shows that the green clear refused inside the log capture never ran.
    EXPECT_EQ(imagePixel(image, 40, 10), (Rgba{0, 0, 255, 255})); // no later clear ran
    // Begun again after its end, it draws as before.
    texture->beginWithClear(0, 1, 0, 1);
    texture->end();
    renderer()->render();
    EXPECT_EQ(imagePixel(texture->newImage(), 40, 10), (Rgba{0, 255, 0, 255}));
}

} // namespace
} // namespace ember
