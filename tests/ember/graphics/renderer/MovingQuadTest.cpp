/*
 * Checks MovingQuad's rule for putting a queued quad back on a render queue unchanged, and the
 * culling it does when it does so. Marks record how the quad was last queued. canRequeue compares
 * them with the current count of texture-name changes, and requeue then culls at the new
 * translation and adds to a RenderQueue. The fixture queues an 8 x 8 quad translated to (100, 50)
 * with fixed texture, name-change count and blend, so cases differ only in order, flags and what
 * they change afterwards.
 */
#include "ember/graphics/renderer/MovingQuad.h"

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/RenderCommand.h"
#include "ember/graphics/renderer/RenderQueue.h"
#include "ember/graphics/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ember {
namespace {

constexpr uint32_t TEXTURE = 7;
// The count of texture name changes the quad is queued under.
constexpr uint32_t NAME_CHANGES = 3;
const BlendFunc BLEND = BlendFunc::PREMULTIPLIED_ALPHA;

class MovingQuadTest : public ::testing::Test {
protected:
    MovingQuadTest() {
        Mat4::createTranslation(100.0f, 50.0f, 0.0f, &modelView_);
        quad_.bottomLeft.position = Vec3(0, 0, 0);
        quad_.bottomRight.position = Vec3(8, 0, 0);
        quad_.topLeft.position = Vec3(0, 8, 0);
        quad_.topRight.position = Vec3(8, 8, 0);
    }

    // Queued as a visit queues it, the matrix unchanged, so nothing culls.
    void queue(MovingQuad* moving, MovingQuad::Marks* marks, float globalOrder, uint32_t flags) {
        moving->queue(marks, &box_, &renderer_, globalOrder, TEXTURE, NAME_CHANGES, nullptr, BLEND, quad_,
                      modelView_, Size(8, 8), flags, false);
    }

    Renderer renderer_;
    MovingQuad::WindowTestBox box_{};
    Mat4 modelView_;
    ColorTexQuad quad_{};
};

TEST_F(MovingQuadTest, OnlyWhatItQueuedItselfIn2DAtOrderZeroGoesAgainUnchanged) {
    struct Case {
        const char* name;
        float globalOrder;
        uint32_t flags;
        void (*after)(MovingQuad*, MovingQuad::Marks*);
        uint32_t askedNameChanges;
        bool requeued;
    };
    // Only the first row, 2-D at order 0 with nothing changed afterwards, may requeue; each other
    // row breaks one condition. The last row asks with one more name change than was recorded at
    // queue time.
    const Case cases[] = {
        {"as queued", 0.0f, 0, [](MovingQuad*, MovingQuad::Marks*) {}, NAME_CHANGES, true},
        {"queued as 3-D", 0.0f, RenderCommand::FLAG_RENDER_AS_3D, [](MovingQuad*, MovingQuad::Marks*) {},
         NAME_CHANGES, false},
        {"queued above order 0", 1.0f, 0, [](MovingQuad*, MovingQuad::Marks*) {}, NAME_CHANGES, false},
        {"view made stale", 0.0f, 0, [](MovingQuad*, MovingQuad::Marks* k) { MovingQuad::invalidateView(k); },
         NAME_CHANGES, false},
        {"command used otherwise", 0.0f, 0,
         [](MovingQuad* m, MovingQuad::Marks* k) { m->commandForOtherUse(k); }, NAME_CHANGES, false},
        {"queued with something since changed", 0.0f, 0,
         [](MovingQuad*, MovingQuad::Marks* k) { MovingQuad::forbidRequeue(k); }, NAME_CHANGES, false},
        {"a texture's name changed since", 0.0f, 0, [](MovingQuad*, MovingQuad::Marks*) {}, NAME_CHANGES + 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovingQuad moving;
        MovingQuad::Marks marks;
        // Fresh marks never allow a requeue; this is checked before each case queues.
        EXPECT_FALSE(MovingQuad::canRequeue(marks, NAME_CHANGES)) << "never queued";
        queue(&moving, &marks, c.globalOrder, c.flags);
        c.after(&moving, &marks);
        EXPECT_EQ(MovingQuad::canRequeue(marks, c.askedNameChanges), c.requeued);
    }
}

TEST_F(MovingQuadTest, RequeueCullsAtTheNewTranslationAsTheWholeMatrixDoes) {
    const Rect window(0, 0, 960, 540);
    MovingQuad moving;
    MovingQuad::Marks marks;
    queue(&moving, &marks, 0.0f, 0);
    ASSERT_TRUE(MovingQuad::canRequeue(marks, NAME_CHANGES));
    // The moves probe each edge of a 960 x 540 window. At x = -8 the quad spans -8..0, and at -7.5
    // it overlaps by half a pixel; 960 and 959.5 do the same on the right, and y -8 and 540 at the
    // bottom and top.
    const struct {
        float x, y;
    } moves[] = {{100, 50}, {-8, 50}, {-7.5f, 50}, {960, 50}, {959.5f, 539.5f}, {500, -8}, {500, 540}};
    for (const auto& to : moves) {
        SCOPED_TRACE(testing::Message() << to.x << ", " << to.y);
        // m[12] and m[13] hold the translation that createTranslation set, so only the position
        // changes.
        modelView_.m[12] = to.x;
        modelView_.m[13] = to.y;
        RenderQueue queue;
        const bool inside = moving.requeue(box_, &queue, modelView_, &window);
        // For every move, requeue must agree with the full-matrix window test.
        EXPECT_EQ(inside, Renderer::isInWindow(modelView_, Size(8, 8), window));
        EXPECT_EQ(queue.getSubQueueSize(RenderQueue::GLOBALZ_ZERO), inside ? 1u : 0u);
        // Nothing may land in any sub-queue other than the global-order-zero one.
        EXPECT_EQ(queue.size(), queue.getSubQueueSize(RenderQueue::GLOBALZ_ZERO));
    }
    modelView_.m[12] = 100;
    modelView_.m[13] = 50;
    RenderQueue queue;
    EXPECT_TRUE(moving.requeue(box_, &queue, modelView_, nullptr)) << "no window: nothing is culled";
    EXPECT_TRUE(moving.requeue(box_, nullptr, modelView_, &window)) << "no queue: the test still answers";
}

} // namespace
} // namespace ember
