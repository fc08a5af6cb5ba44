/*
 * GL tests of the renderer, run with the RendererTest fixture's renderer_ and context. They cover
 * draw order across negative, zero and positive global orders and group queues, the depth and cull
 * state around a render, when the depth test and clear take effect, stencil clearing, and batch
 * and vertex counts for quad commands. Custom commands built by traced() append their name to
 * trace_ when executed, so the expected draw order is read straight from that vector.
 */
#include "ember/graphics/renderer/Renderer.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/GroupCommand.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/GLFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ember {
namespace {

class RendererGLTest : public test::RendererTest {
protected:
    // A custom command that writes its name into the trace when drawn.
    CustomCommand* traced(const char* name, float globalOrder) {
        // The fixture owns each command, so its address stays valid through render; addCommand is
        // given only a pointer.
        commands_.push_back(std::make_unique<CustomCommand>());
        CustomCommand* command = commands_.back().get();
        command->init(globalOrder);
        // The lambda stores the raw name pointer, which the string literals used here keep valid.
        command->setCallback([this, name] { trace_.push_back(name); });
        return command;
    }

    std::vector<std::unique_ptr<CustomCommand>> commands_;
    std::vector<std::string> trace_;
};

TEST_F(RendererGLTest, DrawsNegativeThenZeroThenPositiveOrders) {
    renderer_->addCommand(traced("one", 1.0f));
    renderer_->addCommand(traced("minus two", -2.0f));
    renderer_->addCommand(traced("zero a", 0.0f));
    renderer_->addCommand(traced("minus one", -1.0f));
    renderer_->addCommand(traced("zero b", 0.0f));
    renderer_->render();
    // Negative orders come first in ascending order, then the zero list in submission order, then
    // positive orders.
    EXPECT_EQ(trace_, (std::vector<std::string>{"minus two", "minus one", "zero a", "zero b", "one"}));

    trace_.clear();
    renderer_->render(); // everything was forgotten
    EXPECT_TRUE(trace_.empty());
}

TEST_F(RendererGLTest, GroupQueueIsDrawnWhereItsCommandStands) {
    GroupCommand group(renderer_.get());
    group.init(0.0f);
    renderer_->addCommand(traced("before", 0.0f));
    renderer_->addCommand(&group);
    // Commands added between pushGroup and popGroup go into the group's own queue instead of the
    // main one.
    renderer_->pushGroup(group.getRenderQueueID());
    renderer_->addCommand(traced("inside, late", 1.0f));
    renderer_->addCommand(traced("inside, early", -1.0f));
    renderer_->popGroup();
    renderer_->addCommand(traced("after", 0.0f));
    renderer_->render();
    // The group's queue is sorted on its own and drawn at the group command's place in the zero
    // list, between "before" and "after".
    EXPECT_EQ(trace_, (std::vector<std::string>{"before", "inside, early", "inside, late", "after"}));
}

TEST_F(RendererGLTest, VisitRestoresDepthAndCullState) {
    // The renderer's depth test is off while GL has culling, depth testing and depth writes on, so
    // the test sees what render changes for 2D and what it puts back.
    renderer_->setDepthTest(false);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    GLboolean writesDuringDraw = GL_TRUE;
    CustomCommand* probe = traced("probe", 0.0f);
    // Replaces the traced callback so the probe reads the depth mask during the draw itself.
    probe->setCallback([&] { glGetBooleanv(GL_DEPTH_WRITEMASK, &writesDuringDraw); });
    renderer_->addCommand(probe);
    renderer_->render();

    EXPECT_EQ(writesDuringDraw, GL_FALSE); // 2D without depth testing
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(RendererGLTest, DepthTestChosenBeforeTheViewIsAppliedWithIt) {
    auto renderer = std::make_unique<Renderer>();
    glDisable(GL_DEPTH_TEST);
    renderer->setDepthTest(true);
    // setDepthTest only records the choice; GL state changes once initGLView applies it.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    renderer->initGLView();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(RendererGLTest, ClearTouchesTheFramebufferOnlyOnceTheViewIsAssigned) {
    auto readPixel = [] {
        unsigned char rgba[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<int>(rgba, rgba + 4);
    };
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The framebuffer is red and the clear colour is blue, so a red pixel means clear did not
    // touch the framebuffer.
    glClearColor(0, 0, 1, 1);

    auto unassigned = std::make_unique<Renderer>();
    unassigned->clear();
    EXPECT_EQ(readPixel(), (std::vector<int>{255, 0, 0, 255}));

    renderer_->clear();
    EXPECT_EQ(readPixel(), (std::vector<int>{0, 0, 255, 255}));
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    // Besides clearing, the assigned renderer leaves depth writes off.
    EXPECT_EQ(writes, GL_FALSE);
}

// Stencil bits left by the frame before (a clipping node's) are gone after
// the clear: a draw that passes only where the stencil is 0 covers the
// framebuffer.
TEST_F(RendererGLTest, ClearLeavesNoStencilFromTheFrameBefore) {
    // A nonzero stencil fill, then the clear value is set back to 0, so only the renderer's clear
    // can zero the stencil.
    glClearStencil(0x5A);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glClearColor(0, 0, 0, 1);
    renderer_->clear();

    const GLuint program = glCreateProgram();
    auto attach = [program](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    };
    attach(GL_VERTEX_SHADER, "attribute vec2 p; void main() { gl_Position = vec4(p, 0, 1); }");
    attach(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(0, 1, 0, 1); }");
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    // One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the whole clip square, pixel
    // (0,0) included.
    const float coverAll[] = {-1, -1, 3, -1, -1, 3};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, coverAll);
    glEnable(GL_STENCIL_TEST);
    // The draw passes only where the stencil is 0, so a green pixel shows that the clear reset it.
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_STENCIL_TEST);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteProgram(program);
    // The raw GL calls bypassed the renderer's state cache, so it is invalidated before later
    // tests.
    GL::invalidateStateCache();

    unsigned char rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{0, 255, 0, 255}));
}

// Quad commands of the same texture and blend; without a program state none
// of them may be merged.
struct QuadRun {
    std::vector<ColorTexQuad> quads;
    QuadCommand command;

    // Texture 0 and a null program state give the do-not-batch ID, so each run is drawn as its own
    // batch.
    explicit QuadRun(size_t count, bool skipBatching = false) : quads(count) {
        command.init(0.0f, 0, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, quads.data(),
                     static_cast<ssize_t>(count), Mat4::IDENTITY, 0);
        command.setSkipBatching(skipBatching);
    }
};

TEST_F(RendererGLTest, QuadCommandsAreCountedAsDrawCalls) {
    struct Case {
        const char* name;
        std::vector<size_t> counts;
        uint64_t batches;
        uint64_t vertices;
    };
    // Each quad counts 6 vertices, and the cases treat 16384 quads as one full buffer: 20000 quads
    // take two draws, giving 2 batches and 120000 vertices, while an empty command draws nothing.
    const Case cases[] = {
        {"one quad", {1}, 1, 6},
        {"two unmergeable commands", {1, 1}, 2, 12},
        {"a full buffer", {16384}, 1, 16384 * 6},
        {"one quad past a full buffer", {16384, 1}, 2, 16385 * 6},
        // Larger than the buffer: drawn in two runs instead of overflowing it.
        {"one command larger than the buffer", {20000}, 2, 20000 * 6},
        {"empty command", {0}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<QuadRun>> runs;
        for (size_t count : c.counts) {
            runs.push_back(std::make_unique<QuadRun>(count));
            renderer_->addCommand(&runs.back()->command);
        }
        // The stats are cleared after the commands are queued and before render, so the counts
        // belong to this case alone.
        renderer_->clearDrawStats();
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), c.batches) << c.name;
        EXPECT_EQ(renderer_->getDrawnVertices(), c.vertices) << c.name;
    }
}

TEST_F(RendererGLTest, CustomCommandFlushesPendingQuadsBeforeItRuns) {
    QuadRun first(2), second(3);
    uint64_t batchesSeenByCallback = 0;
    CustomCommand* between = traced("between", 0.0f);
    between->setCallback([&] { batchesSeenByCallback = renderer_->getDrawnBatches(); });
    renderer_->addCommand(&first.command);
    renderer_->addCommand(between);
    renderer_->addCommand(&second.command);
    renderer_->render();
    // The two pending quads are flushed as one batch before the callback runs; the second command
    // adds a batch, and (2 + 3) × 6 = 30 vertices.
    EXPECT_EQ(batchesSeenByCallback, 1u);
    EXPECT_EQ(renderer_->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer_->getDrawnVertices(), 30u);
}

} // namespace
} // namespace ember
