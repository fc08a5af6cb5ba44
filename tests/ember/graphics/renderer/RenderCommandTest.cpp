/*
 * Unit tests for the render command types, run without a renderer or GL context. They check each
 * kind's integer code and starting flags, how the init overloads set the global order and 3D
 * state, and how a custom command runs its callback. For quad commands they check the stored
 * drawing inputs and whether init copies the model-view matrix or initReferencing refers to the
 * caller's. They also check the single-quad byte, which depends on the quad count, the
 * skip-batching mark and a view struct lying directly before the command in memory.
 */
#include "ember/graphics/renderer/BatchCommand.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vertex.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

TEST(RenderCommandTest, EachCommandCarriesItsKindCode) {
    RenderCommand bare;
    QuadCommand quad;
    CustomCommand custom;
    BatchCommand batch;
    // The codes are compared as plain integers, so reordering the kind enum fails this test even
    // if the names stay the same.
    EXPECT_EQ(static_cast<int>(bare.getKind()), 0);
    EXPECT_EQ(static_cast<int>(quad.getKind()), 1);
    EXPECT_EQ(static_cast<int>(custom.getKind()), 2);
    EXPECT_EQ(static_cast<int>(batch.getKind()), 3);
}

TEST(RenderCommandTest, StartsTransparentBatchable2D) {
    RenderCommand command;
    // A fresh command counts as transparent, so a 3D command that never calls
    // setTransparent(false) is filed in the queue's transparent 3D list.
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.isSkipBatching());
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST(RenderCommandTest, InitTakesOrderAnd3DFromTheVisitFlags) {
    CustomCommand command;
    command.init(2.5f, Mat4::IDENTITY, RenderCommand::FLAG_RENDER_AS_3D);
    EXPECT_EQ(command.getGlobalOrder(), 2.5f);
    EXPECT_TRUE(command.is3D());

    // Other bits do not make a command 3D.
    command.init(-1.0f, Mat4::IDENTITY, ~RenderCommand::FLAG_RENDER_AS_3D);
    // The complement of the 3D flag sets every other bit, yet the command must not become 3D;
    // depth stays 0 because nothing here sets it.
    EXPECT_EQ(command.getGlobalOrder(), -1.0f);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST(CustomCommandTest, ExecuteCallsTheCallbackOnlyWhenSet) {
    CustomCommand command;
    command.execute(); // no callback: nothing happens

    int calls = 0;
    // The lambda holds calls by reference and is only run inside this test; two executes must give
    // exactly 2.
    command.setCallback([&calls] { ++calls; });
    command.execute();
    command.execute();
    EXPECT_EQ(calls, 2);
}

TEST(CustomCommandTest, InitWithOnlyAnOrderKeeps3D) {
    CustomCommand command;
    command.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAG_RENDER_AS_3D);
    // The one-argument init overload changes only the order, so the 3D state from the earlier
    // three-argument init must survive.
    command.init(4.0f);
    EXPECT_EQ(command.getGlobalOrder(), 4.0f);
    EXPECT_TRUE(command.is3D());
}

TEST(QuadCommandTest, StartsEmptyWithBlendingOff) {
    QuadCommand command;
    // Until init runs, a quad command carries the do-not-batch material ID and holds no quads,
    // program state or texture.
    EXPECT_EQ(command.getMaterialID(), QuadCommand::MATERIAL_ID_DO_NOT_BATCH);
    EXPECT_EQ(command.getTextureID(), 0u);
    EXPECT_EQ(command.getGLProgramState(), nullptr);
    EXPECT_EQ(command.getBlendType(), BlendFunc::OFF);
    EXPECT_EQ(command.getQuads(), nullptr);
    EXPECT_EQ(command.getQuadCount(), 0);
}

TEST(QuadCommandTest, InitStoresTheDrawingInputs) {
    ColorTexQuad quads[3];
    Mat4 modelView = Mat4::IDENTITY;
    modelView.m[12] = 7.0f;
    QuadCommand command;
    // Arguments in order: global order, texture ID, program state (null here), blend, quad
    // pointer, quad count, model-view and flags.
    command.init(-2.0f, 42, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, quads, 3, modelView, 0);
    EXPECT_EQ(command.getGlobalOrder(), -2.0f);
    EXPECT_EQ(command.getTextureID(), 42u);
    EXPECT_EQ(command.getBlendType(), BlendFunc::PREMULTIPLIED_ALPHA);
    // The command stores the caller's pointer rather than the quads, so the array must outlive any
    // use of the command.
    EXPECT_EQ(command.getQuads(), quads);
    EXPECT_EQ(command.getQuadCount(), 3);
    EXPECT_EQ(command.getModelView().m[12], 7.0f);
}

TEST(QuadCommandTest, InitCopiesTheMatrixWhileInitReferencingFollowsIt) {
    ColorTexQuad quad;
    Mat4 modelView = Mat4::IDENTITY;
    QuadCommand copying, referencing;
    copying.init(0.0f, 5, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, modelView, 0);
    referencing.initReferencing(0.0f, 5, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, modelView, 0);
    // Both init paths derive the same material ID from the same inputs; they differ only in how
    // the matrix is held.
    EXPECT_EQ(referencing.getMaterialID(), copying.getMaterialID());
    // After the caller writes 3 into its matrix, the copying command still reads 0 and the
    // referencing one reads 3.
    modelView.m[12] = 3.0f;
    EXPECT_EQ(copying.getModelView().m[12], 0.0f);
    EXPECT_EQ(referencing.getModelView().m[12], 3.0f);

    // A copy of a copying command has its own matrix; one of a referencing
    // command refers to the same matrix.
    QuadCommand copyOfCopying(copying);
    QuadCommand copyOfReferencing = referencing;
    // Re-initialising the original with ZERO leaves the copy at IDENTITY, so the copy owns matrix
    // storage separate from the original.
    copying.init(0.0f, 5, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, Mat4::ZERO, 0);
    EXPECT_EQ(copyOfCopying.getModelView(), Mat4::IDENTITY);
    EXPECT_NE(&copyOfCopying.getModelView(), &copying.getModelView());
    EXPECT_EQ(&copyOfReferencing.getModelView(), &modelView);

    // Back to copying after referencing.
    referencing.init(0.0f, 5, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, modelView, 0);
    modelView.m[12] = 4.0f;
    // The later write of 4 does not reach the command, which still reads the 3 it copied, so init
    // after initReferencing copies again.
    EXPECT_EQ(referencing.getModelView().m[12], 3.0f);
}

TEST(QuadCommandTest, WithoutAProgramStateQuadsAreNeverMerged) {
    ColorTexQuad quad;
    QuadCommand command;
    command.init(0.0f, 5, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, Mat4::IDENTITY, 0);
    // A null program state alone forces the do-not-batch ID, whatever the texture and blend are.
    EXPECT_EQ(command.getMaterialID(), QuadCommand::MATERIAL_ID_DO_NOT_BATCH);
}

// Base state for the cases below: one referencing quad with texture 5, blending off and an
// identity matrix.
void initOne(QuadCommand& command, ColorTexQuad* quad) {
    command.initReferencing(0.0f, 5, nullptr, BlendFunc::OFF, quad, 1, Mat4::IDENTITY, 0);
}

// The byte that sends a command down the renderer's single-quad path: one
// quad that may be merged, in view space when the command has it there
// (right before it), whichever order the quads, the skip mark and the view
// are set in.
TEST(QuadCommandTest, SingleQuadByteFollowsTheQuadsTheSkipMarkAndTheView) {
    ColorTexQuad quads[2];
    // Lives in static storage, so it never sits right before any command; it feeds the case where
    // the view must be refused.
    static const QuadCommand::QuadInView elsewhere{};
    struct Case {
        const char* name;
        // Each case receives the command, the quads and the view placed just before the command,
        // and the loop then checks the byte it leaves.
        void (*make)(QuadCommand&, ColorTexQuad*, const QuadCommand::QuadInView&);
        uint8_t expected;
    };
    const Case cases[] = {
        {"one quad", [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView&) { initOne(c, q); },
         RenderCommand::SINGLE_QUAD},
        {"two quads",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView&) {
             // Two quads are not a single quad, so the byte is 0.
             c.init(0.0f, 5, nullptr, BlendFunc::OFF, q, 2, Mat4::IDENTITY, 0);
         },
         0},
        {"no quads",
         [](QuadCommand& c, ColorTexQuad*, const QuadCommand::QuadInView&) {
             // A null quad pointer gives 0 even with a count of 1.
             c.init(0.0f, 5, nullptr, BlendFunc::OFF, nullptr, 1, Mat4::IDENTITY, 0);
         },
         0},
        {"in view",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView& v) {
             initOne(c, q);
             // The adjacent view lifts the byte from SINGLE_QUAD to SINGLE_QUAD_IN_VIEW.
             c.setQuadInView(&v);
         },
         RenderCommand::SINGLE_QUAD_IN_VIEW},
        {"in view, then initialised again",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView& v) {
             initOne(c, q);
             c.setQuadInView(&v);
             // A fresh init drops the view, so the byte falls back to SINGLE_QUAD.
             initOne(c, q);
         },
         RenderCommand::SINGLE_QUAD},
        {"skipping batching before the init",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView&) {
             // The skip mark set before init survives it and keeps the byte at 0.
             c.setSkipBatching(true);
             initOne(c, q);
         },
         0},
        {"skipping batching after the view",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView& v) {
             initOne(c, q);
             c.setQuadInView(&v);
             c.setSkipBatching(true);
         },
         0},
        {"skipping batching, then not",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView& v) {
             initOne(c, q);
             c.setQuadInView(&v);
             c.setSkipBatching(true);
             // Clearing the mark brings back the in-view byte, so the view is kept while batching
             // is skipped.
             c.setSkipBatching(false);
         },
         RenderCommand::SINGLE_QUAD_IN_VIEW},
        {"a view not right before the command",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView&) {
             initOne(c, q);
             c.setQuadInView(&elsewhere);
             // A view that is not directly before the command is not stored: getQuadInView stays
             // null and the byte stays plain SINGLE_QUAD.
             EXPECT_EQ(c.getQuadInView(), nullptr);
         },
         RenderCommand::SINGLE_QUAD},
        {"copied: the view is not before the copy",
         [](QuadCommand& c, ColorTexQuad* q, const QuadCommand::QuadInView& v) {
             // v lies before c, not before other.
             initOne(c, q);
             c.setQuadInView(&v);
             QuadCommand other;
             initOne(other, q);
             // Assignment carries the single-quad byte but not the view, since v is not before
             // other; assigning back then leaves c without its view too.
             other = c;
             EXPECT_EQ(other.getSingleQuad(), RenderCommand::SINGLE_QUAD);
             EXPECT_EQ(other.getQuadInView(), nullptr);
             c = other;
         },
         RenderCommand::SINGLE_QUAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view right before the command, as a moving quad keeps them.
        struct {
            // The anonymous struct lays the view out immediately before the command, the placement
            // every in-view case relies on.
            QuadCommand::QuadInView view{};
            QuadCommand command;
        } pair;
        // If layout or padding put anything between the two members, viewBefore would not match
        // and every in-view case would be meaningless, so the test stops here.
        ASSERT_EQ(pair.command.viewBefore(), &pair.view);
        c.make(pair.command, quads, pair.view);
        EXPECT_EQ(pair.command.getSingleQuad(), c.expected);
        if (c.expected == RenderCommand::SINGLE_QUAD_IN_VIEW) {
            // Only in-view cases must report the exact view; the other cases may hold none.
            EXPECT_EQ(pair.command.getQuadInView(), &pair.view);
        }
    }
    CustomCommand custom;
    // A command that is not a quad command reports byte 0.
    EXPECT_EQ(custom.getSingleQuad(), 0);
}

} // namespace
} // namespace ember
