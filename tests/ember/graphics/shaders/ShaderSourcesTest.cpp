/*
 * Renders built-in 2D programs into a 4x4 texture-backed framebuffer and reads one pixel back to
 * check each fragment formula. It also checks that the 3D lit sources compile with zero lights.
 * SetUp resets the GL state cache and the projection matrix, then creates the render target, its
 * framebuffer and a separate source texture. draw uploads a 1x1 texel, feeds a quad through
 * client-memory attribute pointers on a caller-owned program state, clears to blue, applies the
 * state with an identity matrix, draws, and reads a pixel back. expectNear allows each channel to
 * be off by two levels for rounding.
 */
#include "ember/graphics/shaders/ShaderSources.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ember {
namespace {

// Channels are plain ints from 0 to 255, so the differences in expectNear can go negative before
// abs.
struct Rgba {
    int r, g, b, a;
};

// Draws one full-target quad of a built-in program, sampling a 1x1 texture
// with a uniform vertex colour, into a small framebuffer cleared to blue.
class ShaderSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.isCurrent());
        GL::invalidateStateCache();
        // An identity projection, together with the identity passed to apply, keeps the positions
        // in clip space so the quad covers the target.
        Director::getInstance()->loadIdentityMatrix(MatrixStackKind::PROJECTION);

        glGenTextures(1, &target_);
        GL::bindTexture2D(target_);
        // Allocates 4x4 storage with no initial data for the framebuffer to render into.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // The viewport matches the 4x4 target.
        glViewport(0, 0, 4, 4);
        // texture_ is the sampled source. Its contents are replaced on each draw.
        glGenTextures(1, &texture_);
    }

    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        GL::deleteTexture(target_);
        GL::deleteTexture(texture_);
        // Disabling every attribute array drops the pointers into draw's stack arrays, which are
        // gone once draw returns.
        GL::enableVertexAttribs(0);
        // Clears the autorelease pool, releasing the program states created during the test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The state is the caller's own, so the client-memory pointers given to
    // it never outlive the draw in a shared state.
    Rgba draw(GLProgramState* state, Rgba texel, Rgba color) {
        const unsigned char texelBytes[4] = {
            static_cast<unsigned char>(texel.r), static_cast<unsigned char>(texel.g),
            static_cast<unsigned char>(texel.b), static_cast<unsigned char>(texel.a)};
        GL::bindTexture2D(texture_);
        // The default minification filter uses mipmaps, and a texture without mipmaps would be
        // incomplete and sample black. NEAREST avoids that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texelBytes);

        // In strip order these four corners cover the whole clip square from (-1,-1) to (1,1).
        const float positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // Every vertex samples the centre of the one texel, so each fragment reads exactly that
        // texel.
        const float texCoords[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        // The same colour on all four vertices makes the interpolated colour uniform across the
        // quad.
        unsigned char colors[16];
        for (int v = 0; v < 4; ++v) {
            colors[v * 4 + 0] = static_cast<unsigned char>(color.r);
            colors[v * 4 + 1] = static_cast<unsigned char>(color.g);
            colors[v * 4 + 2] = static_cast<unsigned char>(color.b);
            colors[v * 4 + 3] = static_cast<unsigned char>(color.a);
        }
        state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, false, 0, texCoords);
        // Normalized bytes map 0..255 to 0..1. For example, 128 arrives as about 0.502.
        state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, true, 0, colors);

        glClearColor(0, 0, 1, 1);
        // Clearing to opaque blue lets a discarded fragment show up as CLEARED.
        glClear(GL_COLOR_BUFFER_BIT);
        // ONE, ZERO writes the fragment unchanged, so the pixel read back equals the shader
        // output, alpha included.
        GL::blendFunc(GL_ONE, GL_ZERO);
        state->apply(Mat4::IDENTITY);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        unsigned char pixel[4] = {};
        // Pixel (1,1) lies inside the quad and away from the target's edge.
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    // Each call makes a new state, so the pointers draw sets are never left in a state that other
    // code uses.
    static GLProgramState* ownState(const char* key) {
        return GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(key));
    }

    test::HeadlessGLContext context_;
    GLuint framebuffer_ = 0;
    GLuint target_ = 0;
    GLuint texture_ = 0;
};

void expectNear(Rgba actual, Rgba expected, const std::string& what) {
    const int tolerance = 2;
    EXPECT_LE(std::abs(actual.r - expected.r), tolerance) << what << " red " << actual.r;
    EXPECT_LE(std::abs(actual.g - expected.g), tolerance) << what << " green " << actual.g;
    EXPECT_LE(std::abs(actual.b - expected.b), tolerance) << what << " blue " << actual.b;
    EXPECT_LE(std::abs(actual.a - expected.a), tolerance) << what << " alpha " << actual.a;
}

const Rgba CLEARED = {0, 0, 255, 255};
const Rgba WHITE = {255, 255, 255, 255};

TEST_F(ShaderSourcesTest, FragmentFormulasOfThe2DPrograms) {
    struct Case {
        const char* key;
        Rgba texel;
        Rgba color;
        float textColor[4]; // u_textColor when the program has it
        Rgba expected;
    };
    // Texel times vertex colour, channel by channel: (255,128,0,255) times (255,255,255,128) gives
    // (255,128,0,128). For the label, 0.5 times 255 gives 127.5, which is expected as 128.
    const Case cases[] = {
        {"ShaderPositionTextureColor", {255, 128, 0, 255}, {255, 255, 255, 128}, {}, {255, 128, 0, 128}},
        {"ShaderPositionTextureColor_noMVP", {255, 255, 255, 255}, {0, 255, 0, 255}, {}, {0, 255, 0, 255}},
        {"ShaderPositionTextureA8Color", {0, 0, 0, 128}, {255, 0, 0, 255}, {}, {255, 0, 0, 128}},
        {"ShaderLabelNormal", {0, 0, 0, 255}, WHITE, {0, 1, 0, 0.5f}, {0, 255, 0, 128}},
        // Distance 128/255 sits just past mid-edge: smoothstep(0.46, 0.54) = 0.537.
        {"ShaderLabelDFNormal", {0, 0, 0, 128}, WHITE, {1, 0, 0, 1}, {255, 0, 0, 137}},
        // No outline coverage in red: discarded, the clear colour stays.
        {"ShaderLabelOutline", {0, 0, 0, 255}, WHITE, {1, 1, 1, 1}, CLEARED},
        {"ShaderLabelOutline", {255, 0, 0, 255}, WHITE, {1, 1, 0, 1}, {255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        GLProgramState* state = ownState(c.key);
        ASSERT_NE(state, nullptr) << c.key;
        // u_textColor is set for every case, but only the label programs' expected values depend
        // on it.
        state->setUniformVec4("u_textColor", c.textColor[0], c.textColor[1], c.textColor[2], c.textColor[3]);
        expectNear(draw(state, c.texel, c.color), c.expected, c.key);
    }
}

TEST_F(ShaderSourcesTest, AlphaTestDiscardsAtOrBelowTheThreshold) {
    GLProgramState* state = ownState("ShaderPositionTextureColorAlphaTest");
    ASSERT_NE(state, nullptr);
    GLProgram* program = state->getGLProgram();
    const GLint threshold = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
    ASSERT_NE(threshold, -1);
    struct Case {
        float threshold;
        Rgba expected;
    };
    // The texel alpha 128/255 is about 0.502. It is below 0.6, so the fragment is discarded, and
    // above 0.4, so the fragment is drawn.
    for (const Case& c : {Case{0.6f, CLEARED}, Case{0.4f, {255, 255, 255, 128}}}) {
        // use binds the program so that the uniform write goes to it.
        program->use();
        program->setUniformLocationWith1f(threshold, c.threshold);
        expectNear(draw(state, {255, 255, 255, 128}, WHITE), c.expected, std::to_string(c.threshold));
    }
}

TEST_F(ShaderSourcesTest, LitSourcesBuildWithoutAnyLight) {
    // Every light count is defined as zero ahead of the sources, so they compile with no light
    // arrays.
    const std::string none = "\n#define MAX_DIRECTIONAL_LIGHT_NUM 0 \n\n#define MAX_POINT_LIGHT_NUM 0 \n\n"
                             "#define MAX_SPOT_LIGHT_NUM 0 \n";
    GLProgram* program =
        GLProgram::createWithByteArrays((none + shaders::POSITION_NORMAL_TEXTURE_3D_VERT).c_str(),
                                        (none + shaders::COLOR_NORMAL_TEXTURE_3D_FRAG).c_str());
    ASSERT_NE(program, nullptr);
    // Without lights neither the normal nor the light uniforms are used.
    EXPECT_EQ(program->getUsedFlags() & GLProgram::FLAG_NORMAL_MATRIX, 0);
    // The light uniform is absent from the linked program, while u_color is still there.
    EXPECT_EQ(program->getUniform("u_AmbientLightSourceColor"), nullptr);
    EXPECT_NE(program->getUniform("u_color"), nullptr);
}

} // namespace
} // namespace ember
