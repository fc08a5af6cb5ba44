/*
 * Tests the GL program cache against a headless GL context. Each test starts from a reset cache
 * where it matters, by calling destroyInstance() so later getInstance() calls build an empty one.
 * Built-in programs are compiled lazily by key, and each must link with the expected matrix flags,
 * user uniforms and attributes bound at fixed indices. The tests also cover
 * loadDefaultGLPrograms() keeping entries already present, compiling without disturbing the
 * current program in GL or in the state cache, and refusing to build without a context. They
 * finish with null for unknown keys and replace-and-release when a key is added again.
 */
#include "ember/graphics/shaders/GLProgramCache.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ember {
namespace {

using Names = std::set<std::string>;

// The twelve light uniforms a lit built-in reports as user uniforms, for one light of each of the
// four kinds.
const Names LIGHT_UNIFORMS = {
    "u_AmbientLightSourceColor",      "u_DirLightSourceColor",      "u_DirLightSourceDirection",
    "u_PointLightSourceColor",        "u_PointLightSourcePosition", "u_PointLightSourceRangeInverse",
    "u_SpotLightSourceColor",         "u_SpotLightSourceDirection", "u_SpotLightSourceInnerAngleCos",
    "u_SpotLightSourceOuterAngleCos", "u_SpotLightSourcePosition",  "u_SpotLightSourceRangeInverse",
};

// The set is taken by value, so adding the extra names never changes the shared set passed in,
// such as LIGHT_UNIFORMS.
Names with(Names names, std::initializer_list<const char*> more) {
    names.insert(more.begin(), more.end());
    return names;
}

// What one built-in key must produce: flags and userUniforms are compared exactly, while
// attributes is a minimum, since other active attributes are allowed.
struct Builtin {
    const char* key;
    uint8_t flags;
    Names userUniforms;
    Names attributes; // that must be active
};

constexpr uint8_t MVP = GLProgram::FLAG_MVP_MATRIX;
constexpr uint8_t P = GLProgram::FLAG_P_MATRIX;
// Lit programs use the projection, model-view and normal matrices separately instead of one
// combined MVP matrix.
constexpr uint8_t LIT = GLProgram::FLAG_P_MATRIX | GLProgram::FLAG_MV_MATRIX | GLProgram::FLAG_NORMAL_MATRIX;

const Names POS_TEX_COLOR = {"a_position", "a_texCoord", "a_color"};

// Every built-in program in loading order, with the light counts at their
// defaults (one of each kind).
const std::vector<Builtin>& builtins() {
    // The table is built once, on the first call; its 24 entries set how many programs the cache
    // must end up holding.
    static const std::vector<Builtin> table = {
        {"ShaderPositionTextureColor", MVP, {}, POS_TEX_COLOR},
        {"ShaderPositionTextureColor_noMVP", P, {}, POS_TEX_COLOR},
        {"ShaderPositionTextureColorAlphaTest", MVP, {}, POS_TEX_COLOR},
        {"ShaderPositionTextureColorAlphaTest_NoMV", P, {}, POS_TEX_COLOR},
        {"ShaderPositionColor", MVP, {}, {"a_position", "a_color"}},
        {"ShaderPositionColorTexAsPointsize", MVP, {}, POS_TEX_COLOR},
        {"ShaderPositionColor_noMVP", P, {}, {"a_position", "a_color"}},
        {"ShaderPositionTexture", MVP, {}, {"a_position", "a_texCoord"}},
        {"ShaderPositionTexture_uColor", MVP, {"u_color"}, {"a_position", "a_texCoord"}},
        {"ShaderPositionTextureA8Color", MVP, {}, POS_TEX_COLOR},
        {"ShaderPosition_uColor", MVP, {"u_color", "u_pointSize"}, {"a_position"}},
        {"ShaderPositionLengthTextureColor", MVP, {}, {"a_position", "a_texcoord", "a_color"}},
        {"ShaderLabelDFNormal", MVP, {"u_textColor"}, POS_TEX_COLOR},
        {"ShaderLabelDFGlow", MVP, {"u_effectColor", "u_textColor"}, POS_TEX_COLOR},
        {"ShaderLabelNormal", MVP, {"u_textColor"}, POS_TEX_COLOR},
        {"ShaderLabelOutline", MVP, {"u_effectColor", "u_textColor"}, POS_TEX_COLOR},
        {"Shader3DPosition", MVP, {"u_color"}, {"a_position"}},
        {"Shader3DPositionTexture", MVP, {"u_color"}, {"a_position", "a_texCoord"}},
        {"Shader3DSkinPositionTexture",
         MVP,
         {"u_matrixPalette", "u_color"},
         {"a_position", "a_texCoord", "a_blendWeight", "a_blendIndex"}},
        {"Shader3DPositionNormal", LIT, with(LIGHT_UNIFORMS, {"u_color"}), {"a_position", "a_normal"}},
        {"Shader3DPositionNormalTexture",
         LIT,
         with(LIGHT_UNIFORMS, {"u_color"}),
         {"a_position", "a_normal", "a_texCoord"}},
        {"Shader3DSkinPositionNormalTexture",
         LIT,
         with(LIGHT_UNIFORMS, {"u_color", "u_matrixPalette"}),
         {"a_position", "a_normal", "a_texCoord", "a_blendWeight", "a_blendIndex"}},
        {"Shader3DParticleColor", P, {"u_color"}, {"a_position", "a_color"}},
        {"Shader3DParticleTexture", P, {"u_color"}, POS_TEX_COLOR},
    };
    return table;
}

// The attribute names bound to fixed indices before every link.
int fixedIndex(const std::string& name) {
    // The position in this list is the index each name is bound to, so "a_normal" must sit at
    // index 6; names outside the list get -1 and their index goes unchecked.
    static const char* const fixed[] = {"a_position",  "a_color",     "a_texCoord", "a_texCoord1",
                                        "a_texCoord2", "a_texCoord3", "a_normal"};
    for (int i = 0; i < 7; ++i) {
        if (name == fixed[i]) return i;
    }
    return -1;
}

class GLProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here aborts the test before it touches GL without a context.
        ASSERT_TRUE(context_.isCurrent());
        // Forget any remembered GL state so the cache issues real calls instead of skipping ones
        // it thinks are redundant.
        GL::invalidateStateCache();
    }

    // Objects made with create calls are autoreleased; clearing the pool after each test releases
    // them.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    test::HeadlessGLContext context_;
};

// Built-ins are compiled when first asked for: each key answers with a
// linked program, the same one every time.
TEST_F(GLProgramCacheTest, EveryBuiltinProgramLinksWithItsAttributesAndUniforms) {
    // Reset first so the cache starts empty no matter what earlier tests compiled.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_EQ(cache->size(), 0u) << "nothing is compiled before it is asked for";
    ::testing::internal::CaptureStdout();
    std::vector<GLProgram*> programs;
    for (const Builtin& builtin : builtins())
        programs.push_back(cache->getGLProgram(builtin.key));
    // Compile and link failures are logged to stdout, so any output at all fails the test.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "") << "building the built-in programs logged";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // One entry per key: no key was compiled twice into separate entries.
    EXPECT_EQ(cache->size(), builtins().size());

    for (size_t i = 0; i < builtins().size(); ++i) {
        const Builtin& builtin = builtins()[i];
        SCOPED_TRACE(builtin.key);
        GLProgram* program = programs[i];
        ASSERT_NE(program, nullptr);
        // A second request returns the same object, so nothing is recompiled.
        EXPECT_EQ(cache->getGLProgram(builtin.key), program);
        GLint linked = GL_FALSE;
        // The link status is read from GL directly rather than taken from the wrapper.
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(program->getUsedFlags(), builtin.flags);

        Names uniforms;
        for (const auto& entry : program->getUserUniforms())
            uniforms.insert(entry.first);
        // Set equality: built-in EM_ uniforms must not be reported, and no user uniform may be
        // missing or extra.
        EXPECT_EQ(uniforms, builtin.userUniforms);

        for (const std::string& name : builtin.attributes)
            EXPECT_NE(program->getVertexAttrib(name), nullptr) << name;
        // Every active attribute from the fixed list must sit at its list index; attributes
        // outside the list are not checked.
        for (const auto& entry : program->getVertexAttribs()) {
            const int index = fixedIndex(entry.first);
            if (index >= 0) {
                EXPECT_EQ(entry.second.index, static_cast<uint32_t>(index)) << entry.first;
            }
        }
    }
}

TEST_F(GLProgramCacheTest, LoadingTheDefaultsBuildsEveryBuiltinOnceAndKeepsAddedPrograms) {
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Compiled before the defaults are loaded; the load must keep this object rather than build a
    // second one.
    GLProgram* early = cache->getGLProgram("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(early, nullptr);
    GLProgram* own = GLProgram::createWithByteArrays("attribute vec4 a_position;"
                                                     "void main() { gl_Position = a_position; }",
                                                     "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(own, nullptr);
    // A custom program is registered under a built-in key, so the load must not overwrite existing
    // entries.
    cache->addGLProgram(own, "ShaderPositionColor");
    cache->loadDefaultGLPrograms();
    // The custom program fills the ShaderPositionColor slot, so the total is still the 24 built-in
    // keys.
    EXPECT_EQ(cache->size(), builtins().size());
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor_noMVP"), early);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), own);
    GLProgramCache::destroyInstance(); // leave the built-ins as they were
}

// Compiling on first request happens in the middle of other code's drawing:
// the program that code made current stays current, in GL and in the cache.
TEST_F(GLProgramCacheTest, CompilingOnRequestKeepsTheCurrentProgram) {
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* drawing = cache->getGLProgram("ShaderPositionColor");
    ASSERT_NE(drawing, nullptr);
    drawing->use();
    // This program is compiled only now, while drawing is current.
    GLProgram* compiled = cache->getGLProgram("ShaderLabelNormal");
    ASSERT_NE(compiled, nullptr);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Compiling left GL's current program unchanged.
    EXPECT_EQ(static_cast<GLuint>(current), drawing->getProgram());
    // The cache holds the drawing program too: using it again is skipped,
    // which shows when GL was changed behind the cache's back.
    glUseProgram(compiled->getProgram());
    // The cache still records drawing as current, so this use() is skipped and GL keeps the
    // program set by the direct call.
    drawing->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), compiled->getProgram());
    // GL and the state cache now disagree, so the cache is reset before the cache of programs is
    // destroyed.
    GL::invalidateStateCache();
    GLProgramCache::destroyInstance();
}

// Without a context a built-in is not compiled (it would stay broken); the
// same key answers once a context is current.
TEST(GLProgramCacheWithoutContextTest, BuiltinWaitsForAContext) {
    {
        // This scope ends by destroying the context, leaving none current; the cache is destroyed
        // inside it, while programs can still be deleted with a live context.
        test::HeadlessGLContext context;
        ASSERT_TRUE(context.isCurrent());
        GLProgramCache::destroyInstance();
    }
    // The test relies on this returning null to confirm no context is current.
    ASSERT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture"), nullptr);
    // The failed request stores nothing, so the key is free to be built properly later.
    EXPECT_EQ(GLProgramCache::getInstance()->size(), 0u);
    test::HeadlessGLContext context;
    ASSERT_TRUE(context.isCurrent());
    // Records from the old context do not apply to the new one.
    GL::invalidateStateCache();
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture");
    ASSERT_NE(program, nullptr);
    GLint linked = GL_FALSE;
    glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

TEST_F(GLProgramCacheTest, UnknownKeyGivesNull) {
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("ShaderNoSuchThing"), nullptr);
    // The empty key is treated like any unknown key.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(""), nullptr);
}

TEST_F(GLProgramCacheTest, AddingUnderAKeyReplacesAndReleasesTheOldProgram) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* first = GLProgram::createWithByteArrays("attribute vec4 a_position;"
                                                       "void main() { gl_Position = a_position; }",
                                                       "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(first, nullptr);
    // The extra retain keeps first alive past the pool clear and lets the test read its count
    // after replacement.
    first->retain(); // outlive the pool, to watch the count
    cache->addGLProgram(first, "custom");
    EXPECT_EQ(cache->getGLProgram("custom"), first);
    EXPECT_EQ(first->getReferenceCount(), 3u); // ours, the pool's, the cache's

    // The built-in program is now stored under a second key; its own ShaderPositionColor entry
    // stays.
    GLProgram* second = GLProgramCache::getInstance()->getGLProgram("ShaderPositionColor");
    cache->addGLProgram(second, "custom");
    EXPECT_EQ(cache->getGLProgram("custom"), second);
    // Replacing the entry drops the cache's reference: 3 becomes 2.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // A null program is ignored and the key keeps second.
    cache->addGLProgram(nullptr, "custom");
    EXPECT_EQ(cache->getGLProgram("custom"), second);
    // This drops the test's own retain; the pool's reference goes when TearDown clears it.
    first->release();
    GLProgramCache::destroyInstance(); // leave the built-ins as they were
}

} // namespace
} // namespace ember
