#include "host/gl/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(HeadlessGLContextTest, MakesACurrentES2ContextWithTheRequestedBuffers) {
    std::string error;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(64, 32, &error);
    ASSERT_NE(context, nullptr) << error;
    EXPECT_TRUE(context->isCurrent());
    EXPECT_EQ(context->getWidth(), 64);
    EXPECT_EQ(context->getHeight(), 32);

    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES", 0), 0u) << version;
    struct Bits {
        GLenum name;
        GLint expected;
    };
    for (const Bits& bits : {Bits{GL_RED_BITS, 8}, Bits{GL_GREEN_BITS, 8}, Bits{GL_BLUE_BITS, 8},
                             Bits{GL_ALPHA_BITS, 8}, Bits{GL_DEPTH_BITS, 24}, Bits{GL_STENCIL_BITS, 8}}) {
        GLint value = 0;
        glGetIntegerv(bits.name, &value);
        EXPECT_EQ(value, bits.expected) << std::hex << bits.name;
    }

    // The pbuffer is drawable: a clear reads back in its bottom-right corner.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(63, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));
}

TEST(HeadlessGLContextTest, ReleaseAndMakeCurrentAgain) {
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(8, 8);
    ASSERT_NE(context, nullptr);
    context->releaseCurrent();
    EXPECT_FALSE(context->isCurrent());
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    std::string error;
    EXPECT_TRUE(context->makeCurrent(&error)) << error;
    EXPECT_TRUE(context->isCurrent());
}

TEST(HeadlessGLContextTest, BadSizeIsAnErrorNotAContext) {
    struct Size {
        int width;
        int height;
    };
    for (const Size& size : {Size{0, 8}, Size{8, 0}, Size{-4, 8}}) {
        std::string error;
        EXPECT_EQ(HeadlessGLContext::create(size.width, size.height, &error), nullptr);
        EXPECT_NE(error.find("size"), std::string::npos) << error;
    }
    EXPECT_EQ(HeadlessGLContext::create(0, 0), nullptr); // no error holder: still no crash
}

TEST(HeadlessGLContextTest, ExtensionEntryPointsAreFound) {
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(8, 8);
    ASSERT_NE(context, nullptr);
    EXPECT_NE(HeadlessGLContext::getProcAddress("glBindVertexArrayOES"), nullptr);
    EXPECT_EQ(HeadlessGLContext::getProcAddress(nullptr), nullptr);
}

} // namespace
} // namespace host
