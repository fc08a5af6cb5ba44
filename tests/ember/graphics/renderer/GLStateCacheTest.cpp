/*
 * Tests for the GL state cache: texture bindings per unit, the active unit, blending and vertex
 * attribute enables. The fixture makes two textures on a live context and skips when there is
 * none. boundTexture queries the real GL binding on a unit and restores the active unit. Tests
 * change GL behind the cache's back to show when a cached call skips work and when invalidation
 * makes it act again.
 */
#include "ember/graphics/shaders/GLStateCache.h"

#include "ember/foundation/config/Configuration.h"
#include "tests/support/GLFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace ember {
namespace {

class GLStateCacheTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // A skipped test has no context, so no textures are generated.
        if (IsSkipped()) return;
        glGenTextures(2, textures_);
    }

    void TearDown() override {
        // Textures are deleted only while the context they belong to is current.
        if (context_.isCurrent()) glDeleteTextures(2, textures_);
    }

    // Leaves the active unit as it found it, so the cache stays right.
    static GLint boundTexture(GLenum unit) {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(unit);
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        glActiveTexture(static_cast<GLenum>(active));
        return name;
    }

    GLuint textures_[2] = {0, 0};
};

TEST_F(GLStateCacheTest, RepeatedBindIsSkippedUntilTheCacheIsInvalidated) {
    GL::bindTexture2D(textures_[0]);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), static_cast<GLint>(textures_[0]));

    glBindTexture(GL_TEXTURE_2D, 0); // behind the cache's back
    GL::bindTexture2D(textures_[0]);
    // The cache still believes textures_[0] is bound, so the bind above is skipped and 0 remains.
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0);

    GL::invalidateStateCache();
    GL::bindTexture2D(textures_[0]);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), static_cast<GLint>(textures_[0]));
}

TEST_F(GLStateCacheTest, BindsOnTheRequestedUnit) {
    glActiveTexture(GL_TEXTURE0);
    // Start from unit 0 with an empty cache so the unit switch below is observable.
    GL::invalidateStateCache();
    GL::bindTexture2DN(1, textures_[1]);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(boundTexture(GL_TEXTURE1), static_cast<GLint>(textures_[1]));
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0);
}

TEST_F(GLStateCacheTest, UnitsPastTheCachedOnesAlwaysBind) {
    // MAX_CACHED_TEXTURE_UNITS is the first unit past the cached ones. Binds there always reach
    // GL, so the rebind after the raw unbind takes effect.
    const GLenum unit = GL_TEXTURE0 + GL::MAX_CACHED_TEXTURE_UNITS;
    GL::bindTexture2DN(GL::MAX_CACHED_TEXTURE_UNITS, textures_[0]);
    EXPECT_EQ(boundTexture(unit), static_cast<GLint>(textures_[0]));
    glBindTexture(GL_TEXTURE_2D, 0);
    GL::bindTexture2DN(GL::MAX_CACHED_TEXTURE_UNITS, textures_[0]);
    EXPECT_EQ(boundTexture(unit), static_cast<GLint>(textures_[0]));
}

TEST_F(GLStateCacheTest, InvalidationForgetsTheActiveUnitToo) {
    GL::bindTexture2D(textures_[0]);
    glActiveTexture(GL_TEXTURE1); // behind the cache's back
    GL::invalidateStateCache();
    GL::bindTexture2D(textures_[1]);
    // After invalidation, unit 0 is made active again before binding, instead of relying on unit 1
    // left active.
    EXPECT_EQ(boundTexture(GL_TEXTURE0), static_cast<GLint>(textures_[1]));
    EXPECT_EQ(boundTexture(GL_TEXTURE1), 0);
}

TEST_F(GLStateCacheTest, DeletedTextureIsForgottenSoItsNameBindsAgain) {
    const GLuint name = textures_[0];
    GL::bindTexture2D(name);
    // Deleting through the cache also clears its record, so rebinding the same name is not
    // skipped.
    GL::deleteTexture(name); // GL falls back to texture 0 on the unit
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0);
    GL::bindTexture2D(name);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), static_cast<GLint>(name));
}

TEST_F(GLStateCacheTest, BlendOneZeroTurnsBlendingOff) {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    // The ONE/ZERO pair turns blending off instead of keeping it enabled.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, EnableVertexAttribsMatchesTheMaskExactly) {
    auto enabled = [](GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    // Mask 3 enables attributes 0 and 1, and mask 7 enables 0 to 2. The position flag alone then
    // leaves only attribute 0 on, showing that bits missing from the mask are disabled.
    GL::enableVertexAttribs(3);
    GL::enableVertexAttribs(7);
    EXPECT_TRUE(enabled(0));
    EXPECT_TRUE(enabled(1));
    EXPECT_TRUE(enabled(2));
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_TRUE(enabled(0));
    EXPECT_FALSE(enabled(1));
    EXPECT_FALSE(enabled(2));
}

} // namespace
} // namespace ember
