/*
 * Tests a draw node's triangle buffer and its rendering. It covers vertex counts for polygons, the
 * border band's geometry, growth of the buffer, how many batches a frame adds, and the pixels each
 * shape covers. The fixture's drawNode clears the target to transparent, resets the draw
 * statistics and renders the node once with an identity transform, so each test reads counts and
 * pixels from that single frame. The last test checks that a director reset lets go of the shared
 * primitive program.
 */
#include "ember/graphics/nodes/DrawNode.h"

#include "ember/graphics/nodes/DrawPrimitives.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "tests/support/DirectorPixelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ember {
namespace {

using test::Rgba;

const Color4F kRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);
const Color4F kBlue(0, 0, 1, 1);

class DrawNodeTest : public test::DirectorPixelTest {
protected:
    Renderer* renderer() const { return director()->getRenderer(); }

    void drawNode(DrawNode* node) {
        target_->clear({0, 0, 0, 0});
        renderer()->clearDrawStats();
        node->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer()->render();
    }
};

TEST_F(DrawNodeTest, PolygonVertexCounts) {
    const Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        int count;
        float border;
        Color4F borderColor;
        int vertices;
    };
    // A filled n-gon is n - 2 triangles, so the square gives 6 vertices. A border adds 6 per edge,
    // giving 4 x 6 + 6 = 30. A transparent border adds none, and fewer than 3 vertices draw
    // nothing.
    const Case cases[] = {
        {"fill only", 4, 0, kRed, 6},
        {"with border", 4, 1, kRed, 30},
        {"transparent border", 4, 1, Color4F(1, 0, 0, 0), 6},
        {"triangle", 3, 0, kRed, 3},
        {"two vertices", 2, 1, kRed, 0},
        {"no vertices", 0, 1, kRed, 0},
        {"negative count", -5, 1, kRed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = DrawNode::create();
        ASSERT_NE(node, nullptr);
        node->drawPolygon(square, c.count, kGreen, c.border, c.borderColor);
        EXPECT_EQ(node->getTriangleVertexCount(), c.vertices);
    }
    DrawNode* node = DrawNode::create();
    node->drawPolygon(nullptr, 4, kGreen, 1, kRed);
    // A null point array draws nothing, even with a count of 4.
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
}

TEST_F(DrawNodeTest, BorderBandIsCentredOnTheEdgesAndFinite) {
    DrawNode* node = DrawNode::create();
    // The second vertex repeats the first: a zero-length edge.
    const Vec2 shape[5] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    node->drawPolygon(shape, 5, kGreen, 1, kRed);
    // Five vertices give 3 fill triangles plus five 6-vertex edge quads. That includes the
    // zero-length edge, whose offsets must still be finite.
    ASSERT_EQ(node->getTriangleVertexCount(), 3 * 3 + 5 * 6);
    for (int i = 0; i < node->getTriangleVertexCount(); ++i) {
        const Vec2& p = node->getTriangleVertices()[i].position;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "vertex " << i;
    }
    const Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    DrawNode* plain = DrawNode::create();
    plain->drawPolygon(square, 4, kGreen, 1, kRed);
    // The corner (0, 0) is offset by (1, 1) either way: band from (-1, -1) to (1, 1).
    const ColorTexVertex2D* band = plain->getTriangleVertices() + 6;
    EXPECT_FLOAT_EQ(band[0].position.x, -1);
    EXPECT_FLOAT_EQ(band[0].position.y, -1);
    EXPECT_FLOAT_EQ(band[4].position.x, 1);
    EXPECT_FLOAT_EQ(band[4].position.y, 1);
}

TEST_F(DrawNodeTest, GrowsByDoublingAndClearKeepsTheCapacity) {
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getTriangleCapacity(), 512);
    for (int i = 0; i < 86; ++i) // 86 x 6 = 516 vertices
        node->drawDot(Vec2(1, 1), 1, kRed);
    EXPECT_EQ(node->getTriangleVertexCount(), 516);
    // Past the 512-vertex capacity, the buffer doubles to 1024.
    EXPECT_EQ(node->getTriangleCapacity(), 1024);
    node->clear();
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
    EXPECT_EQ(node->getTriangleCapacity(), 1024);

    // A polygon whose vertex count overflows is refused, not wrapped.
    const Vec2 anywhere(0, 0);
    node->drawPolygon(&anywhere, std::numeric_limits<int>::max(), kRed, 1, kRed);
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
}

TEST_F(DrawNodeTest, NothingDrawnAddsNoCommand) {
    DrawNode* node = DrawNode::create();
    drawNode(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u);
    node->drawDot(Vec2(10, 10), 3, kRed);
    node->drawPoint(Vec2(20, 20), 4, kGreen);
    drawNode(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 2u); // triangles and points
}

TEST_F(DrawNodeTest, DrawsPolygonsDotsSegmentsPointsAndLines) {
    DrawNode* node = DrawNode::create();
    const Vec2 box[4] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    node->drawPolygon(box, 4, kBlue, 2, kRed);
    node->drawDot(Vec2(80, 25), 10, kGreen);
    node->drawSegment(Vec2(100, 20), Vec2(140, 20), 4, kRed);
    node->drawPoint(Vec2(120, 70), 6, kGreen);
    node->drawLine(Vec2(10, 70), Vec2(60, 70), kBlue);
    drawNode(node);
    shot("draw-node");

    struct Probe {
        const char* what;
        int x, y;
        Rgba expected;
    };
    // A border of 2 centred on the edge at y = 10 covers y 8 to 12, so y 9 is red and y 6 is
    // clear. The dot's radius is 10, so (72, 17), about 11.3 from its centre, falls outside. The
    // segment's radius of 4 rounds its end out to x 144: it reaches (142, 20) but not (143, 23),
    // about 4.24 from (140, 20).
    const Probe probes[] = {
        {"polygon inside", 30, 25, {0, 0, 255, 255}},
        {"polygon border", 30, 10, {255, 0, 0, 255}},
        {"border outside the edge", 30, 9, {255, 0, 0, 255}},
        {"beyond the border", 30, 6, {0, 0, 0, 0}},
        {"dot centre", 80, 25, {0, 255, 0, 255}},
        {"dot's bounding corner", 72, 17, {0, 0, 0, 0}},
        {"segment middle", 120, 20, {255, 0, 0, 255}},
        {"segment round end", 142, 20, {255, 0, 0, 255}},
        {"segment end's corner", 143, 23, {0, 0, 0, 0}},
        {"point", 120, 70, {0, 255, 0, 255}},
        {"line", 35, 70, {0, 0, 255, 255}},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(pixel(p.x, p.y), p.expected) << p.what;
    }
}

TEST_F(DrawNodeTest, DirectorResetReleasesTheSharedPrimitiveProgram) {
    GLProgram* program = DrawPrimitives::getProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(DrawPrimitives::isInitialized());
    EXPECT_EQ(DrawPrimitives::getDrawColor(), Color4F(1, 1, 1, 1));
    program->retain();
    // The reset must release the program and mark primitives uninitialized, leaving the test's
    // retain as the only reference.
    director()->reset();
    EXPECT_FALSE(DrawPrimitives::isInitialized());
    EXPECT_EQ(program->getReferenceCount(), 1u); // only the test's own
    program->release();
}

} // namespace
} // namespace ember
