/*
 * Tests GLProgram directly: compiling and linking from source strings, with EM_ built-ins usable
 * without declaring them. Other checks split user uniforms from built-in and EM_ names, bind
 * attributes to fixed indices, and expect null plus a logged message on failed compile or link.
 * Further tests cover the uniform cache that skips uploads of unchanged bytes, built-in uniforms
 * fed from the Director's matrices and frame time, preset sampler units, use() going through the
 * state cache, and the description string.
 */
#include "ember/graphics/shaders/GLProgram.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ember {
namespace {

// EM_MVPMatrix is used undeclared, so the program reports only the MVP flag.
const char* const PLAIN_VERTEX = R"(
attribute vec4 a_position;
void main() { gl_Position = EM_MVPMatrix * a_position; }
)";

// User uniforms of several kinds, an array among them, and an EM_ name that
// is not one of the built-ins.
const char* const UNIFORMS_FRAGMENT = R"(
uniform vec4 u_tint;
uniform vec4 u_values[3];
uniform float EM_alpha_value;
void main() { gl_FragColor = u_tint + u_values[0] + u_values[1] + u_values[2] + vec4(EM_alpha_value); }
)";

class GLProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.isCurrent());
        GL::invalidateStateCache();
    }

    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static std::vector<float> uniformFloats(const GLProgram* program, const char* name, size_t count) {
        std::vector<float> values(count, -1.0f);
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name),
                       values.data());
        return values;
    }

    test::HeadlessGLContext context_;
};

TEST_F(GLProgramTest, CollectsUserUniformsAndFixedAttributes) {
    GLProgram* program = GLProgram::createWithByteArrays(PLAIN_VERTEX, UNIFORMS_FRAGMENT);
    ASSERT_NE(program, nullptr);

    // EM_MVPMatrix was used without being declared: the header supplied it.
    EXPECT_EQ(program->getUsedFlags(), GLProgram::FLAG_MVP_MATRIX);
    EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    // Uniforms the shaders never use get no location.
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);

    std::vector<std::string> names;
    for (const auto& entry : program->getUserUniforms())
        names.push_back(entry.first);
    // Sorted so the check does not depend on the order the uniforms come back in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"u_tint", "u_values"}));

    const Uniform* values = program->getUniform("u_values");
    ASSERT_NE(values, nullptr);
    // An array is one entry holding its element count and element type, at the location of element
    // 0.
    EXPECT_EQ(values->size, 3);
    EXPECT_EQ(values->type, static_cast<uint32_t>(GL_FLOAT_VEC4));
    EXPECT_EQ(values->location, glGetUniformLocation(program->getProgram(), "u_values[0]"));
    // The EM_ prefix keeps this name out of the user uniforms even though it is not a built-in,
    // yet GL still gives it a location.
    EXPECT_EQ(program->getUniform("EM_alpha_value"), nullptr);
    EXPECT_NE(program->getUniformLocation("EM_alpha_value"), -1);

    const VertexAttrib* position = program->getVertexAttrib("a_position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->index, GLProgram::VERTEX_ATTRIB_POSITION);
    // a_color is not declared, so no attribute is reported for it.
    EXPECT_EQ(program->getVertexAttrib("a_color"), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, FailedCompileGivesNullAndNamesTheShader) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* named;
    };
    // Each case breaks one stage, with an undeclared name or a missing semicolon, while the other
    // stage is valid.
    const Case cases[] = {
        {"void main() { gl_Position = undeclared; }", UNIFORMS_FRAGMENT, "vertex shader"},
        {PLAIN_VERTEX, "void main() { gl_FragColor = vec4(1.0) }", "fragment shader"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        GLProgram* program = GLProgram::createWithByteArrays(c.vertex, c.fragment);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(program, nullptr) << c.named;
        // The log must name the stage that failed, not just report a failure.
        EXPECT_NE(output.find(c.named), std::string::npos) << output;
        EXPECT_NE(output.find("failed to compile"), std::string::npos) << output;
    }
}

TEST_F(GLProgramTest, FailedLinkGivesNullNotAProgram) {
    // Each stage compiles; the varying's types disagree, so linking fails.
    const char* vertex = "attribute vec4 a_position; varying vec2 v_value;\n"
                         "void main() { v_value = a_position.xy; gl_Position = a_position; }";
    const char* fragment = "varying vec3 v_value; void main() { gl_FragColor = vec4(v_value, 1.0); }";
    ::testing::internal::CaptureStdout();
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(program, nullptr);
    EXPECT_NE(output.find("failed to link"), std::string::npos) << output;
}

TEST_F(GLProgramTest, RepeatedUniformBytesSkipGL) {
    GLProgram* program = GLProgram::createWithByteArrays(PLAIN_VERTEX, UNIFORMS_FRAGMENT);
    ASSERT_NE(program, nullptr);
    // Uniform uploads need the program current.
    program->use();
    const GLint tint = program->getUniformLocation("u_tint");

    program->setUniformLocationWith4f(tint, 1, 2, 3, 4);
    EXPECT_EQ(uniformFloats(program, "u_tint", 4), (std::vector<float>{1, 2, 3, 4}));

    glUniform4f(tint, 9, 9, 9, 9); // behind the cache's back
    // The cache still holds 1, 2, 3, 4, so this call is skipped and GL keeps the 9s written
    // directly.
    program->setUniformLocationWith4f(tint, 1, 2, 3, 4);
    EXPECT_EQ(uniformFloats(program, "u_tint", 4), (std::vector<float>{9, 9, 9, 9}))
        << "same bytes reached GL";

    // One differing float, 4 becoming 5, is enough for the upload to reach GL.
    program->setUniformLocationWith4f(tint, 1, 2, 3, 5);
    EXPECT_EQ(uniformFloats(program, "u_tint", 4), (std::vector<float>{1, 2, 3, 5}));

    // Location -1 is skipped without any GL call that could raise an error.
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4); // absent uniform: nothing
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, UniformCacheGrowsForLongerArraysAndComparesPrefixes) {
    GLProgram* program = GLProgram::createWithByteArrays(PLAIN_VERTEX, UNIFORMS_FRAGMENT);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint values = program->getUniformLocation("u_values");
    const float one[4] = {1, 1, 1, 1};
    const float three[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

    program->setUniformLocationWith4fv(values, one, 1);
    // Twelve floats against four cached: the upload reaches GL and the cache grows to hold all
    // twelve.
    program->setUniformLocationWith4fv(values, three, 3); // longer: must reach GL
    EXPECT_EQ(uniformFloats(program, "u_values[2]", 4), (std::vector<float>{3, 3, 3, 3}));

    // A shorter upload equal to the cached prefix is skipped; the block kept
    // all three elements, so the third still compares equal afterwards.
    glUniform4f(values, 7, 7, 7, 7);
    program->setUniformLocationWith4fv(values, one, 1);
    EXPECT_EQ(uniformFloats(program, "u_values[0]", 4), (std::vector<float>{7, 7, 7, 7}));
    // Relies on element 2 sitting at the base location plus 2, since the check reads it back by
    // name.
    glUniform4f(values + 2, 8, 8, 8, 8);
    // All twelve floats equal the cache, so nothing is sent and the 8s written directly remain.
    program->setUniformLocationWith4fv(values, three, 3);
    EXPECT_EQ(uniformFloats(program, "u_values[2]", 4), (std::vector<float>{8, 8, 8, 8}));
}

// A program that declares every built-in uniform it can be given.
const char* const BUILTINS_VERTEX = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_sum;
void main() {
    vec3 n = EM_NormalMatrix * a_normal;
    v_sum = EM_Time + EM_SinTime + EM_CosTime + EM_Random01 + vec4(n, 0.0);
    gl_Position = EM_PMatrix * EM_MVMatrix * a_position + EM_MVPMatrix * a_position;
}
)";
const char* const BUILTINS_FRAGMENT = "varying vec4 v_sum; void main() { gl_FragColor = v_sum; }";

TEST_F(GLProgramTest, BuiltinUniformsComeFromTheDirector) {
    GLProgram* program = GLProgram::createWithByteArrays(BUILTINS_VERTEX, BUILTINS_FRAGMENT);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getUsedFlags(), 0x3F);

    Director* director = Director::getInstance();
    for (int frame = 0; frame < 30; ++frame)
        director->drawScene();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 960, 0, 540, -1024, 1024, &projection);
    // The program's projection uniform must equal this matrix from the Director's stack.
    director->loadMatrix(MatrixStackKind::PROJECTION, projection);

    Mat4 modelView;
    modelView.translate(30, 40, 5);
    modelView.rotateZ(0.5f);
    // Rotation and unequal scale make the inverse transpose differ from the linear part itself, so
    // a wrong normal matrix would show.
    modelView.scale(2, 3, 1);

    program->use();
    program->setUniformsForBuiltins(modelView);

    auto matrixAt = [&](const char* name) {
        const std::vector<float> values = uniformFloats(program, name, 16);
        return Mat4(values.data());
    };
    EXPECT_EQ(matrixAt("EM_PMatrix"), projection);
    EXPECT_EQ(matrixAt("EM_MVMatrix"), modelView);
    // The combined uniform is projection times model-view, in that order.
    EXPECT_EQ(matrixAt("EM_MVPMatrix"), projection * modelView);

    // The normal matrix is the inverse transpose of the linear part.
    Mat4 linear = modelView;
    // Entries 12 to 14 hold the translation; zeroing them leaves the linear part.
    linear.m[12] = linear.m[13] = linear.m[14] = 0;
    const Mat4 expected = linear.getInversed().getTransposed();
    const std::vector<float> normal = uniformFloats(program, "EM_NormalMatrix", 9);
    // Maps each entry of the column-major 3x3 to its place in the column-major 4x4: entry 3
    // (column 1, row 0) is m[4].
    const int columns[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(normal[i], expected.m[columns[i]], 1e-5f) << "element " << i;

    const float t = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
    ASSERT_GT(t, 0.0f);
    // Exact float comparison. If t were 0.5, EM_Time would be (0.05, 0.5, 1, 2).
    EXPECT_EQ(uniformFloats(program, "EM_Time", 4), (std::vector<float>{t / 10, t, 2 * t, 4 * t}));
    EXPECT_EQ(uniformFloats(program, "EM_SinTime", 4),
              (std::vector<float>{t / 8, t / 4, t / 2, std::sin(t)}));
    EXPECT_EQ(uniformFloats(program, "EM_CosTime", 4),
              (std::vector<float>{t / 8, t / 4, t / 2, std::cos(t)}));
    // The random values must lie in [0, 1], ends included.
    for (float r : uniformFloats(program, "EM_Random01", 4)) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
    // The projection is restored to identity for later tests.
    director->loadIdentityMatrix(MatrixStackKind::PROJECTION);
}

TEST_F(GLProgramTest, SamplersPointAtTheirUnitsAndUseGoesThroughTheCache) {
    const char* fragment = "void main() { gl_FragColor = texture2D(EM_Texture0, vec2(0.0))"
                           " + texture2D(EM_Texture3, vec2(0.0)); }";
    GLProgram* program = GLProgram::createWithByteArrays(PLAIN_VERTEX, fragment);
    ASSERT_NE(program, nullptr);
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("EM_Texture3"), &unit);
    // Built-in sampler EM_Texture3 is already pointed at unit 3 when the program is created.
    EXPECT_EQ(unit, 3);

    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Creating the program leaves it current.
    EXPECT_EQ(static_cast<GLuint>(current), program->getProgram());
    glUseProgram(0); // behind the cache's back
    // The state cache believes this program is current, so use() makes no GL call.
    program->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "a repeated use reached GL";
    GL::invalidateStateCache();
    // After the reset, use() reaches GL again.
    program->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program->getProgram());
}

TEST_F(GLProgramTest, DescriptionNamesTheProgram) {
    GLProgram* program = GLProgram::createWithByteArrays(PLAIN_VERTEX, UNIFORMS_FRAGMENT);
    ASSERT_NE(program, nullptr);
    char expected[128];
    // The pointer is printed as eight or more hex digits, then the GL program ID; both shader
    // handles read 0 once the program exists.
    std::snprintf(expected, sizeof(expected),
                  "<GLProgram = %08zX | Program = %u, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(program), program->getProgram());
    EXPECT_EQ(program->getDescription(), expected);
}

} // namespace
} // namespace ember
