// The render commands that no node of the game makes: triangles (merged like
// quads), primitives and meshes, each made by hand and read back as pixels.

#include "ember/graphics/renderer/MeshCommand.h"
#include "ember/graphics/renderer/Primitive.h"
#include "ember/graphics/renderer/PrimitiveCommand.h"
#include "ember/graphics/renderer/TrianglesCommand.h"

#include "ember/graphics/shaders/GLProgramCache.h"
#include "tests/support/GLFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelTarget.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

using test::Rgba;

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);

// Every triangles and quad command here shares this one state, so their material IDs can match;
// with identity model-views the positions land on the target as given, in pixels.
GLProgramState* colourState() {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
}

// Two triangles covering the square (x, y) to (x + 10, y + 10).
struct Square {
    ColorTexVertex vertices[4];
    // Triangles (0, 1, 2) and (2, 1, 3) share the edge from vertex 1 to vertex 2, so together they
    // cover the square.
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    Square(float x, float y, Color4B colour) {
        vertices[0] = {Vec3(x, y, 0), colour, TexCoord()};
        vertices[1] = {Vec3(x + 10, y, 0), colour, TexCoord()};
        vertices[2] = {Vec3(x, y + 10, 0), colour, TexCoord()};
        vertices[3] = {Vec3(x + 10, y + 10, 0), colour, TexCoord()};
    }
    // The triangles point into this Square's own arrays, so the Square must outlive any render of
    // a command made from them; the counts are 4 vertices and 6 indices.
    TrianglesCommand::Triangles triangles() const { return {vertices, indices, 4, 6}; }
};

// Each test draws into a 64 x 32 target cleared to transparent black, so any pixel nothing drew on
// reads {0, 0, 0, 0}.
class RenderCommandsTest : public test::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // When the base set-up skips the test, no target is made.
        if (IsSkipped()) return;
        target_ = std::make_unique<test::PixelTarget>(64, 32);
        target_->clear({0, 0, 0, 0});
    }
    void TearDown() override { target_.reset(); }

    Rgba pixel(int x, int y) const { return target_->pixel(x, y); }

    std::unique_ptr<test::PixelTarget> target_;
};

// The same state, texture 0 and blend give both commands one material, so they merge into one
// batch. The vertex count is 12, six indices per square, not the 8 distinct vertices.
TEST_F(RenderCommandsTest, TrianglesOfOneMaterialMergeIntoOneDrawCall) {
    const Square left(2, 2, kRed);
    const Square right(30, 2, kGreen);
    TrianglesCommand first;
    TrianglesCommand second;
    first.init(0, 0, colourState(), BlendFunc::OFF, left.triangles(), Mat4::IDENTITY, 0);
    second.init(0, 0, colourState(), BlendFunc::OFF, right.triangles(), Mat4::IDENTITY, 0);
    renderer_->addCommand(&first);
    renderer_->addCommand(&second);
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer_->getDrawnVertices(), 12u);
    EXPECT_EQ(pixel(7, 7), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(35, 7), (Rgba{0, 255, 0, 255})); // the second's indices moved past the first's vertices
    // The gap between x 12 and x 30 stays clear.
    EXPECT_EQ(pixel(20, 7), (Rgba{0, 0, 0, 0}));
}

// The quad at x 16..26 breaks the run even though it has the same program, texture 0 and blend, so
// first, quad and second each take a draw of their own: 3 batches.
TEST_F(RenderCommandsTest, AQuadBetweenTrianglesSplitsThem) {
    const Square left(2, 2, kRed);
    const Square right(30, 2, kGreen);
    TrianglesCommand first;
    TrianglesCommand second;
    first.init(0, 0, colourState(), BlendFunc::OFF, left.triangles(), Mat4::IDENTITY, 0);
    second.init(0, 0, colourState(), BlendFunc::OFF, right.triangles(), Mat4::IDENTITY, 0);
    const ColorTexQuad quad = test::texturedQuad(16, 2, 10, 10, kRed);
    QuadCommand between;
    between.init(0, 0, colourState(), BlendFunc::OFF, &quad, 1, Mat4::IDENTITY, 0);
    renderer_->addCommand(&first);
    renderer_->addCommand(&between);
    renderer_->addCommand(&second);
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 3u);
    EXPECT_EQ(pixel(20, 7), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(35, 7), (Rgba{0, 255, 0, 255}));
}

TEST_F(RenderCommandsTest, TrianglesThatNameMissingVerticesOrOverflowTheBufferAreNotDrawn) {
    Square bad(2, 2, kRed);
    bad.indices[5] = 4; // one past its four vertices
    // One vertex more than the renderer's vertex buffer holds at once.
    std::vector<ColorTexVertex> many(Renderer::VBO_SIZE + 1);
    const uint16_t indices[3] = {0, 1, 2};
    struct Case {
        const char* name;
        TrianglesCommand::Triangles triangles;
    };
    // Three ways to be undrawable: an index naming vertex 4 of 0..3, a vertex count of VBO_SIZE +
    // 1, and a null index pointer.
    const Case cases[] = {
        {"index past the vertices", bad.triangles()},
        {"more vertices than the buffer", {many.data(), indices, static_cast<ssize_t>(many.size()), 3}},
        {"no indices", {many.data(), nullptr, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrianglesCommand command;
        command.init(0, 0, colourState(), BlendFunc::OFF, c.triangles, Mat4::IDENTITY, 0);
        // The static check and render must agree: the command is refused up front, so no batch is
        // counted.
        EXPECT_FALSE(Renderer::isDrawableTriangles(command));
        renderer_->clearDrawStats();
        renderer_->addCommand(&command);
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), 0u);
    }
    // Checked after all cases, since none of them may reach the target.
    EXPECT_EQ(pixel(7, 7), (Rgba{0, 0, 0, 0}));
}

// Position (3 floats) and colour (4 bytes) per vertex, in buffers of their own.
struct PrimitiveFixture {
    Primitive* primitive = nullptr;
    // Both layouts cover x 40..60, y 2..22. Indexed, it draws triangles 0-1-2 and 2-1-3; as a
    // strip, vertex order 0, 1, 2, 3 gives the same two triangles.
    explicit PrimitiveFixture(bool indexed) {
        struct Vertex {
            float x, y, z;
            Color4B colour;
        };
        const Vertex vertices[4] = {
            {40, 2, 0, kGreen}, {60, 2, 0, kGreen}, {40, 22, 0, kGreen}, {60, 22, 0, kGreen}};
        VertexBuffer* buffer = VertexBuffer::create(sizeof(Vertex), 4);
        buffer->updateVertices(vertices, 4, 0);
        VertexData* data = VertexData::create();
        // Both streams read the same 16-byte vertices: position at offset 0 as 3 floats, then
        // colour at offset 12 (3 × 4 bytes) as 4 normalised bytes.
        data->setStream(buffer, {0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3, false});
        data->setStream(buffer, {12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true});
        IndexBuffer* indices = nullptr;
        if (indexed) {
            const uint32_t values[6] = {0, 1, 2, 2, 1, 3};
            indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
            indices->updateIndices(values, 6, 0);
        }
        primitive = Primitive::create(data, indices, indexed ? GL_TRIANGLES : GL_TRIANGLE_STRIP);
        // The count is in indices when indexed and in vertices otherwise.
        primitive->setCount(indexed ? 6 : 4);
    }
};

TEST_F(RenderCommandsTest, PrimitivesDrawWithAndWithoutIndices) {
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "32-bit indices" : "arrays");
        target_->clear({0, 0, 0, 0});
        PrimitiveFixture fixture(indexed);
        // A 32-bit index takes 4 bytes; a one-index buffer is made only to read that size.
        EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 1)->getSizePerIndex(), 4);
        PrimitiveCommand command;
        command.init(0, 0,
                     GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR),
                     BlendFunc::OFF, fixture.primitive, Mat4::IDENTITY, 0);
        renderer_->clearDrawStats();
        renderer_->addCommand(&command);
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), 1u);
        // The vertex count follows the primitive's count: 6 indices, or 4 strip vertices.
        EXPECT_EQ(renderer_->getDrawnVertices(), indexed ? 6u : 4u);
        EXPECT_EQ(pixel(50, 12), (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(pixel(30, 12), (Rgba{0, 0, 0, 0}));
    }
    // A range beyond the index buffer draws nothing.
    target_->clear({0, 0, 0, 0});
    PrimitiveFixture fixture(true);
    // From start 4, a count of 6 would read indices 4..9 of 6, so draw, called directly without
    // the renderer, puts nothing on the target.
    fixture.primitive->setStart(4);
    fixture.primitive->draw();
    EXPECT_EQ(pixel(50, 12), (Rgba{0, 0, 0, 0}));
}

TEST_F(RenderCommandsTest, MeshesOfOneMaterialShareTheirSetUpAndRestoreTheRenderState) {
    // This program takes its colour from a uniform, which each mesh sets through setDisplayColor.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    // Positions come from the bound vertex buffer: 3 floats with a 12-byte stride, starting at
    // offset 0 (the null pointer).
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, false, 12, nullptr);
    state->setUniformFloat("u_pointSize", 1);

    // One square drawn three times, moved by its model-view.
    const float positions[12] = {2, 2, 0, 12, 2, 0, 2, 12, 0, 12, 12, 0};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    // Each buffer is unbound again after its upload, so the meshes must bind them themselves when
    // they draw.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    MeshCommand meshes[3];
    for (int i = 0; i < 3; ++i) {
        Mat4 moved;
        // Offsets of 0, 20 and 40 put the squares at x 2..12, 22..32 and 42..52; the samples below
        // are their centres, 7, 27 and 47.
        Mat4::createTranslation(20.0f * i, 0, 0, &moved);
        meshes[i].init(0, 0, state, BlendFunc::OFF, buffers[0], buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       6, moved, 0);
        meshes[i].setDisplayColor(Vec4(1, 0, 0, 1));
        meshes[i].setCullFaceEnabled(true);
        // Culling both faces discards every triangle, so a drawn pixel would show that the cull
        // state was not applied.
        meshes[i].setCullFace(GL_FRONT_AND_BACK);
        renderer_->addCommand(&meshes[i]);
    }
    // One state and one blend for all three give equal material IDs, which is what lets them share
    // a batch.
    EXPECT_EQ(meshes[0].getMaterialID(), meshes[2].getMaterialID());
    ASSERT_FALSE(glIsEnabled(GL_CULL_FACE));
    renderer_->render();
    // Sharing a batch shares the set-up, not the draw calls: each mesh still counts as one.
    EXPECT_EQ(renderer_->getDrawnBatches(), 3u);
    // Culling must be off again after render, as it was before.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(pixel(7, 7), (Rgba{0, 0, 0, 0})); // every face culled while they drew

    for (MeshCommand& mesh : meshes) {
        mesh.setCullFaceEnabled(false);
        renderer_->addCommand(&mesh);
    }
    renderer_->clearDrawStats();
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 3u);
    for (int x : {7, 27, 47})
        EXPECT_EQ(pixel(x, 7), (Rgba{255, 0, 0, 255})) << x;
    EXPECT_NE(meshes[0].getVAO(), 0u); // built by the batch's set-up
    EXPECT_EQ(meshes[1].getVAO(), 0u); // the batch's others drew through it
    for (MeshCommand& mesh : meshes)
        mesh.releaseVAO();
    glDeleteBuffers(2, buffers);
}

// A primitive whose range lies outside its vertices or indices is neither
// drawn nor counted, with one line saying why.
TEST_F(RenderCommandsTest, PrimitivesWithARangeOutsideTheirBuffersAreRefused) {
    struct Case {
        const char* name;
        bool indexed;
        // start and count are in vertices for arrays and in indices when indexed.
        int start, count;
    };
    // Arrays have 4 vertices, and both 0 + 8 and 2 + 4 end past them; the indexed range ends at 4
    // + 6 = 10, past the 6 indices.
    const Case cases[] = {
        {"arrays, count past the four vertices", false, 0, 8},
        {"arrays, start moves the range past them", false, 2, 4},
        {"indices, range past the six", true, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target_->clear({0, 0, 0, 0});
        PrimitiveFixture fixture(c.indexed);
        fixture.primitive->setStart(c.start);
        fixture.primitive->setCount(c.count);
        PrimitiveCommand command;
        command.init(0, 0,
                     GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR),
                     BlendFunc::OFF, fixture.primitive, Mat4::IDENTITY, 0);
        renderer_->clearDrawStats();
        renderer_->addCommand(&command);
        // The refusal writes exactly one log line, and render draws nothing.
        EXPECT_EQ(test::captureLog([&] { renderer_->render(); }).size(), 1u);
        EXPECT_EQ(renderer_->getDrawnBatches(), 0u);
        EXPECT_EQ(renderer_->getDrawnVertices(), 0u);
        EXPECT_EQ(pixel(50, 12), (Rgba{0, 0, 0, 0}));
    }
}

// A square's positions and its six 16-bit indices in GL buffers of their own.
struct MeshBuffers {
    // GL buffer names, 0 until the constructor generates them; a current context is needed both to
    // make and to delete them.
    GLuint vertices = 0;
    GLuint indices = 0;
    MeshBuffers() {
        const float positions[12] = {2, 2, 0, 12, 2, 0, 2, 12, 0, 12, 12, 0};
        // Six 16-bit indices fill 12 bytes, the size the refusal cases below are measured against.
        const uint16_t values[6] = {0, 1, 2, 2, 1, 3};
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(values), values, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~MeshBuffers() {
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
    }
};

// Each call makes a fresh state on the given program that reads positions from the bound vertex
// buffer at offset 0 with a 12-byte stride.
GLProgramState* meshState(GLProgram* program) {
    GLProgramState* state = GLProgramState::create(program);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, false, 12, nullptr);
    return state;
}

// GL would read indices from address 0 without an index buffer, and past
// the buffer's end for too many: such meshes are refused, batched or on
// their own, with one line each, and not counted.
TEST_F(RenderCommandsTest, MeshesWhoseIndicesLieOutsideTheirBufferAreRefused) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = meshState(program);
    state->setUniformFloat("u_pointSize", 1);
    const MeshBuffers buffers;
    struct Case {
        const char* name;
        bool indexBuffer;
        uint32_t indexType;
        ssize_t count;
    };
    // The byte sizes decide: 7 × 2 = 14 and 6 × 4 = 24 both exceed the 12-byte buffer, and the
    // third case names index buffer 0.
    const Case cases[] = {
        {"seven 16-bit indices from a buffer of six", true, GL_UNSIGNED_SHORT, 7},
        {"six 32-bit indices from twelve bytes", true, GL_UNSIGNED_INT, 6},
        {"no index buffer", false, GL_UNSIGNED_SHORT, 6},
    };
    for (const Case& c : cases) {
        // Each case runs both batched and with batching skipped, because both paths must refuse
        // it.
        for (bool alone : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (alone ? ", on its own" : ", batched"));
            MeshCommand mesh;
            mesh.init(0, 0, state, BlendFunc::OFF, buffers.vertices, c.indexBuffer ? buffers.indices : 0,
                      GL_TRIANGLES, c.indexType, c.count, Mat4::IDENTITY, 0);
            mesh.setDisplayColor(Vec4(1, 0, 0, 1));
            mesh.setSkipBatching(alone);
            renderer_->clearDrawStats();
            renderer_->addCommand(&mesh);
            EXPECT_EQ(test::captureLog([&] { renderer_->render(); }).size(), 1u);
            EXPECT_EQ(renderer_->getDrawnBatches(), 0u);
            EXPECT_EQ(renderer_->getDrawnVertices(), 0u);
            EXPECT_EQ(pixel(7, 7), (Rgba{0, 0, 0, 0}));
            // A fresh command is made each round, so its VAO is released each round.
            mesh.releaseVAO();
        }
    }
}

// A mesh drawn on its own sets the matrix palette as a batched one does.
TEST_F(RenderCommandsTest, AMeshOnItsOwnSetsTheMatrixPaletteAsInABatch) {
    // u_matrixPalette[1] scales the colour, so only the palette's second row decides the pixel.
    const char* vertex = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform vec4 u_matrixPalette[2];
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif
void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    v_fragmentColor = u_color * u_matrixPalette[1];
}
)";
    const char* fragment = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";
    const MeshBuffers buffers;
    const float palette[8] = {1, 1, 1, 1, 0, 1, 0, 1}; // the second row green
    // The batched path and the lone path must each get green on the target.
    for (bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "on its own" : "batched");
        // A program of its own: GL keeps uniform values in the program.
        GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
        ASSERT_NE(program, nullptr);
        target_->clear({0, 0, 0, 0});
        MeshCommand mesh;
        mesh.init(0, 0, meshState(program), BlendFunc::OFF, buffers.vertices, buffers.indices, GL_TRIANGLES,
                  GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY, 0);
        mesh.setDisplayColor(Vec4(1, 1, 1, 1));
        mesh.setMatrixPalette(palette, 2);
        mesh.setSkipBatching(alone);
        renderer_->addCommand(&mesh);
        renderer_->render();
        // A white display colour times the row (0, 1, 0, 1) gives opaque green only if the palette
        // reached the shader.
        EXPECT_EQ(pixel(7, 7), (Rgba{0, 255, 0, 255}));
        mesh.releaseVAO();
    }
}

} // namespace
} // namespace ember
