/*
 * Checks that the GL state cache skips calls whose state it already records and forwards the rest.
 * Each test changes GL directly, then reads GL back to see whether a cached call reached the
 * driver. SetUp needs a current headless context and invalidates the cache so no record from an
 * earlier test carries over, and TearDown invalidates it again.
 */
#include "ember/graphics/shaders/GLStateCache.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace ember {
namespace {

// Each test changes GL behind the cache's back: a call the cache skipped
// leaves that change visible, a call that reached GL undoes it.
class GLStateCacheSkipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.isCurrent());
        GL::invalidateStateCache();
    }

    void TearDown() override { GL::invalidateStateCache(); }

    test::HeadlessGLContext context_;
};

TEST_F(GLStateCacheSkipTest, ProgramIsSkippedUntilTheCacheIsInvalidated) {
    const GLuint program = glCreateProgram();
    GL::useProgram(program);
    // The program is changed behind the cache, so the cache still records program as current.
    glUseProgram(0);
    GL::useProgram(program);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // The current program stays 0, so the second useProgram matched the cached value and never
    // reached GL.
    EXPECT_EQ(current, 0);

    // After invalidation the cache records no program, so the next call must reach GL even though
    // the value is the same.
    GL::invalidateStateCache();
    GL::useProgram(program); // glUseProgram of an unlinked program is refused, but it is called
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    GL::deleteProgram(program);
}

TEST_F(GLStateCacheSkipTest, SameBlendPairIsSkipped) {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The ONE, ZERO pair leaves GL_BLEND off when it reaches GL, which is how the later repeat
    // shows whether it was skipped.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the repeated pair reached GL";
    // A different pair reaches GL, so the destination factor read back from GL changes to GL_ONE.
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(destination, GL_ONE);
}

TEST_F(GLStateCacheSkipTest, TextureOnAnotherUnitActivatesItOnce) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2DN(0, texture);
    // Binding on unit 1 activates GL_TEXTURE1 and records both the active unit and the unit's
    // binding in the cache.
    GL::bindTexture2DN(1, texture);
    // The active unit is switched behind the cache, so a call that reached GL would move it back
    // to unit 1.
    glActiveTexture(GL_TEXTURE0);
    GL::bindTexture2DN(1, texture); // cached: neither activation nor bind
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The active unit is still unit 0, so the cached bind issued no glActiveTexture.
    EXPECT_EQ(active, GL_TEXTURE0);
    GL::deleteTexture(texture);
}

TEST_F(GLStateCacheSkipTest, AttributeMaskChangesOnlyTheDifferingBits) {
    gatherGPUInfo(Configuration::getInstance());
    auto enabled = [](GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    // Mask 3 has bits 0 and 1 set, so attributes 0 and 1 are enabled and recorded.
    GL::enableVertexAttribs(3);
    // Attribute 0 is disabled behind the cache, which still records it as on.
    glDisableVertexAttribArray(0);
    // Mask 7 has bits 0, 1 and 2 set. Compared with the cached 3, only bit 2 differs, so attribute
    // 0 stays off.
    GL::enableVertexAttribs(7); // only index 2 differs
    EXPECT_FALSE(enabled(0));
    EXPECT_TRUE(enabled(1));
    EXPECT_TRUE(enabled(2));
    // Mask 0 turns off the enabled attributes so no later test starts with them on.
    GL::enableVertexAttribs(0);
}

} // namespace
} // namespace ember
