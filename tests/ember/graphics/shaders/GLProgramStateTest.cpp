/*
 * Tests GLProgramState, which holds per-program uniform values, uniform callbacks, sampler
 * textures and vertex attribute pointers. apply(modelView) makes the program current, sends
 * built-in matrices, then user uniforms and attribute arrays, while applyUniforms() sends only the
 * user uniforms. Names the program lacks are ignored. getOrCreate calls share one state per
 * program through GLProgramStateCache, which holds a reference to each state's program until that
 * cache is destroyed. Results are read back from GL itself, starting from an invalidated state
 * cache in each test.
 */
#include "ember/graphics/shaders/GLProgramState.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

class GLProgramStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.isCurrent());
        GL::invalidateStateCache();
    }

    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static std::vector<float> uniformFloats(const GLProgram* program, const char* name, size_t count) {
        // Prefilled with -1 so values GL did not write stay visible; the location is looked up in
        // GL directly, not through the wrapper.
        std::vector<float> values(count, -1.0f);
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name),
                       values.data());
        return values;
    }

    static GLint currentProgram() {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }

    test::HeadlessGLContext context_;
};

TEST_F(GLProgramStateTest, ApplySendsUserAndBuiltinUniformsToGL) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
    ASSERT_NE(state, nullptr);
    GLProgram* program = state->getGLProgram();
    state->setUniformVec4("u_textColor", Vec4(0.25f, 0.5f, 0.75f, 1.0f));

    Mat4 modelView;
    modelView.translate(10, 20, 0);
    Director::getInstance()->loadIdentityMatrix(MatrixStackKind::PROJECTION);
    glUseProgram(0);
    state->apply(modelView);

    EXPECT_EQ(static_cast<GLuint>(currentProgram()), program->getProgram());
    EXPECT_EQ(uniformFloats(program, "u_textColor", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    const std::vector<float> mvp = uniformFloats(program, "EM_MVPMatrix", 16);
    EXPECT_EQ(Mat4(mvp.data()), modelView);

    state->setUniformVec4("u_textColor", 1, 0, 0, 1);
    // Only the user uniforms are sent; the program is still current from the apply() above.
    state->applyUniforms();
    EXPECT_EQ(uniformFloats(program, "u_textColor", 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, CallbackReplacesTheValueUntilAValueIsSetAgain) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    GLProgram* program = state->getGLProgram();
    int calls = 0;
    state->setUniformCallback("u_color", [&](GLProgram* p, Uniform* uniform) {
        ++calls;
        EXPECT_EQ(p, program);
        EXPECT_EQ(uniform->name, "u_color");
        // The callback does the GL upload itself, using the location it is given.
        p->setUniformLocationWith4f(uniform->location, 0, 1, 0, 1);
    });
    state->apply(Mat4::IDENTITY);
    // The callback runs once per apply(), in place of any stored value.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(uniformFloats(program, "u_color", 4), (std::vector<float>{0, 1, 0, 1}));

    state->setUniformVec4("u_color", 0, 0, 1, 1);
    state->apply(Mat4::IDENTITY);
    // Setting a value drops the callback: the count stays at 1 and the new value reaches GL.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(uniformFloats(program, "u_color", 4), (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(GLProgramStateTest, UnknownNamesAreIgnored) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
    ASSERT_NE(state, nullptr);
    bool called = false;
    state->setUniformVec4("u_missing", 1, 2, 3, 4);
    state->setUniformCallback("u_missing", [&](GLProgram*, Uniform*) { called = true; });
    state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, false, 0, nullptr);
    EXPECT_EQ(state->getUniformValue("u_missing"), nullptr);
    EXPECT_EQ(state->getVertexAttribValue("a_missing"), nullptr);
    // The count still matches the program's one user uniform, u_textColor, so the missing names
    // added no entries.
    EXPECT_EQ(state->getUniformCount(), 1u);
    state->apply(Mat4::IDENTITY);
    EXPECT_FALSE(called);
}

TEST_F(GLProgramStateTest, OneSharedStatePerProgramAndNullForAnUnknownKey) {
    GLProgramState* first = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    // Looking up by key and by program reaches the same shared state.
    GLProgramState* again = GLProgramState::getOrCreateWithGLProgram(
        GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor_noMVP"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->getUniformCount(), 0u);   // quads drawn with it may share a draw call
    EXPECT_EQ(first->getReferenceCount(), 1u); // the cache's

    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("ShaderNoSuchThing"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(nullptr), nullptr);
    // All three entry points return null instead of a state for a null or unknown program.
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
}

TEST_F(GLProgramStateTest, SamplerUniformBindsItsTextureOnItsUnit) {
    const char* vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fragment = "uniform sampler2D u_mask;"
                           "void main() { gl_FragColor = texture2D(u_mask, vec2(0.5)); }";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    // A state for a program the cache never saw.
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);

    // apply() must point the sampler at unit 1 and bind the texture on that unit.
    state->setUniformTexture("u_mask", texture, 1);
    state->apply(Mat4::IDENTITY);

    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_mask"), &unit);
    EXPECT_EQ(unit, 1);
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    GL::invalidateStateCache(); // the active unit was changed behind its back
    GL::deleteTexture(texture);
}

TEST_F(GLProgramStateTest, AttributePointersAreEnabledAndFed) {
    GLProgramState* state =
        GLProgramState::create(GLProgramCache::getInstance()->getGLProgram("ShaderPositionColor"));
    ASSERT_NE(state, nullptr);
    // No pointer is set yet, so no attribute flag is raised.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    static const float positions[8] = {};
    static const unsigned char colors[16] = {};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, true, 0, colors);
    // Each pointer set raises the flag bit of the attribute it feeds.
    EXPECT_EQ(state->getVertexAttribsFlags(), GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);

    // Disabling every array first means whatever is enabled afterwards was enabled by apply().
    GL::enableVertexAttribs(0);
    state->apply(Mat4::IDENTITY);

    auto enabled = [](GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    EXPECT_TRUE(enabled(GLProgram::VERTEX_ATTRIB_POSITION));
    EXPECT_TRUE(enabled(GLProgram::VERTEX_ATTRIB_COLOR));
    EXPECT_FALSE(enabled(GLProgram::VERTEX_ATTRIB_TEX_COORD));
    void* pointer = nullptr;
    glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_COLOR, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // The pointer reaches GL as given, and the normalized argument true reads back as GL_TRUE.
    EXPECT_EQ(pointer, colors);
    GLint normalized = 0;
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_COLOR, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    EXPECT_EQ(normalized, GL_TRUE);
    // Arrays are disabled again so later tests start with none enabled.
    GL::enableVertexAttribs(0);
}

TEST_F(GLProgramStateTest, DestroyingTheStateCacheReleasesItsStates) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture");
    ASSERT_NE(program, nullptr);
    // Clearing existing states first means no earlier state holds a reference to this program, so
    // before is the baseline.
    GLProgramStateCache::destroyInstance();
    const uint32_t before = program->getReferenceCount();
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(state, nullptr);
    // The state holds one reference to its program; destroying the state cache releases the state
    // and with it that reference.
    EXPECT_EQ(program->getReferenceCount(), before + 1);
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(program->getReferenceCount(), before);
}

} // namespace
} // namespace ember
