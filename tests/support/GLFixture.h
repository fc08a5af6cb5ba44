#pragma once

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>

namespace ember::test {

// Tests that talk to GL: the binary's headless context made current, the
// GPU's limits gathered (textures are refused until they are known), the
// switches a test may leave on in the shared context back at GL's defaults,
// and the GL state cache forgotten. A derived SetUp calls this one first and
// returns when it skipped.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!context_.isCurrent()) GTEST_SKIP() << context_.error();
        gatherGPUInfo(Configuration::getInstance());
        for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST})
            glDisable(capability);
        glDepthMask(GL_TRUE);
        GL::invalidateStateCache();
    }

    HeadlessGLContext context_;
};

// A renderer of the test's own with its GL buffers made, drawing into the
// headless context.
class RendererTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        renderer_ = std::make_unique<Renderer>();
        renderer_->initGLView();
    }

    std::unique_ptr<Renderer> renderer_;
};

} // namespace ember::test
