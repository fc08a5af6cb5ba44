/*
 * Tests the Renderer with no GL context, driving it only through its public calls. They check that
 * render() with no GL view assigned empties every queue without running any callback. They check
 * that commands go to the queue whose ID is on top of a group stack that never loses queue 0, and
 * that a group naming a queue that does not exist drops commands until that queue is created. They
 * also cover draw counters, which only clearDrawStats() resets, and the static isInWindow box test
 * against windows at two origins.
 */
#include "ember/graphics/renderer/Renderer.h"

#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/GroupCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ember {
namespace {

// These tests run without a GL context: the renderer must not need one
// before its GL view is assigned.

TEST(RendererTest, RenderWithoutAGLViewDropsEverythingQueued) {
    auto renderer = std::make_unique<Renderer>();
    // The tests read this group's queue by ID without a null check, so constructing the group must
    // leave a queue under that ID on the renderer.
    GroupCommand group(renderer.get());
    int calls = 0;
    CustomCommand inMain, inGroup;
    inMain.setCallback([&calls] { ++calls; });
    inGroup.setCallback([&calls] { ++calls; });

    renderer->clear();
    renderer->setDepthTest(true);
    // The group command itself goes into the main queue; only inGroup is routed to the group's own
    // queue, through the push that follows.
    renderer->addCommand(&inMain);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(&inGroup);
    renderer->popGroup();
    renderer->render();

    // Neither callback ran, not even the one under the group, because render() has no GL view to
    // draw with.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(renderer->isGLViewAssigned());
    // The depth-test setting survives a render that drew nothing.
    EXPECT_TRUE(renderer->getDepthTest());
    // Both queues are emptied anyway, so nothing queued before the view exists is carried into a
    // later frame.
    EXPECT_EQ(renderer->getRenderQueue(0)->size(), 0u);
    EXPECT_EQ(renderer->getRenderQueue(group.getRenderQueueID())->size(), 0u);
}

TEST(RendererTest, CommandsGoToTheQueueOnTopOfTheGroupStack) {
    auto renderer = std::make_unique<Renderer>();
    GroupCommand group(renderer.get());
    CustomCommand a, b, c;
    renderer->addCommand(&a);
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(&b);
    renderer->popGroup();
    // Queue 0 sits at the bottom of the group stack and this extra pop leaves it there, so c joins
    // a in the main queue: 2 commands there and 1 (b) in the group's queue.
    renderer->popGroup(); // the main queue is never popped
    renderer->addCommand(&c);
    EXPECT_EQ(renderer->getRenderQueue(0)->size(), 2u);
    EXPECT_EQ(renderer->getRenderQueue(group.getRenderQueueID())->size(), 1u);
}

TEST(RendererTest, CommandsUnderAGroupWithoutAQueueAreDroppedAndThePopStaysPaired) {
    auto renderer = std::make_unique<Renderer>();
    CustomCommand lost, kept;
    renderer->pushGroup(99);
    // No queue 99 exists, so this command is dropped rather than sent to queue 0.
    renderer->addCommand(&lost);
    // The pop still removes the entry for 99, so kept lands in queue 0: its size is 1.
    renderer->popGroup();
    renderer->addCommand(&kept);
    EXPECT_EQ(renderer->getRenderQueue(0)->size(), 1u);
    EXPECT_EQ(renderer->getRenderQueue(99), nullptr);
}

TEST(RendererTest, AGroupNamedBeforeItsQueueExistsGetsTheQueueOnceMade) {
    auto renderer = std::make_unique<Renderer>();
    CustomCommand early, late;
    const int next = renderer->getRenderQueueCount();
    renderer->pushGroup(next);
    renderer->addCommand(&early); // no queue yet: dropped
    EXPECT_EQ(renderer->createRenderQueue(), next);
    renderer->addCommand(&late);
    renderer->popGroup();
    // Only late is in the new queue: early was dropped when it was added, not held until the queue
    // existed, and neither command fell through to queue 0.
    EXPECT_EQ(renderer->getRenderQueue(next)->size(), 1u);
    EXPECT_EQ(renderer->getRenderQueue(0)->size(), 0u);
}

TEST(RendererTest, DrawCountersAddUpAndClear) {
    auto renderer = std::make_unique<Renderer>();
    renderer->addDrawnBatches(1);
    renderer->addDrawnBatches(2);
    renderer->addDrawnVertices(12);
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    // render() empties queues but leaves the draw counters alone.
    renderer->render(); // counters survive a render
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    renderer->clearDrawStats();
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);
}

// The box is 100 by 50 and the window 480 by 320; a box whose edge only touches the window's edge
// counts as outside.
TEST(RendererTest, WindowTestCullsBoxesWhollyOutsideTheWindow) {
    const Size box(100, 50);
    // Entries 12 and 13 hold the x and y translation, so the box's corner sits at (x, y).
    auto translated = [](float x, float y) {
        Mat4 m = Mat4::IDENTITY;
        m.m[12] = x;
        m.m[13] = y;
        return m;
    };
    struct Case {
        const char* name;
        Mat4 modelView;
        bool visible;
    };
    Mat4 rotated = Mat4::IDENTITY; // 45 degrees about z: one corner reaches in
    const float c = std::sqrt(0.5f);
    // Point (x, y) maps to (c·x − c·y, c·x + c·y) with c ≈ 0.7071. Corner (100, 0) goes to (70.71,
    // 70.71), and with x shifted by −70 it lands at (0.71, 70.71), just inside. The other corners
    // land at x = −70, −34.6 and −105.4.
    rotated.m[0] = c, rotated.m[1] = c, rotated.m[4] = -c, rotated.m[5] = c;
    rotated.m[12] = -70.0f; // unrotated, the same box would lie wholly outside
    const Case cases[] = {
        {"inside", translated(10, 10), true},
        {"partly left", translated(-60, 10), true},
        {"partly above", translated(10, 300), true},
        {"wholly left", translated(-101, 10), false},
        {"wholly right", translated(481, 10), false},
        {"wholly below", translated(10, -51), false},
        {"touching the left edge from outside", translated(-100, 10), false},
        {"touching the top edge from outside", translated(10, 320), false},
        {"rotated, corner inside", rotated, true},
        // A position that is not a number is drawn nowhere.
        {"x not a number", translated(std::nanf(""), 10), false},
        {"y not a number", translated(10, std::nanf("")), false},
    };
    // The cases are made for the window at the origin; a window elsewhere
    // (a moved camera's) answers the same for boxes moved with it.
    const Rect windows[] = {Rect(0, 0, 480, 320), Rect(-200.5f, 1000, 480, 320)};
    for (const Rect& window : windows) {
        for (const Case& test : cases) {
            Mat4 modelView = test.modelView;
            // Shifting each case by the window's origin keeps the box's place relative to the
            // window, so the expected answer holds for both windows, including the one with a
            // fractional x origin.
            modelView.m[12] += window.origin.x;
            modelView.m[13] += window.origin.y;
            // The case name and window origin are streamed so a failure says which combination
            // broke.
            EXPECT_EQ(Renderer::isInWindow(modelView, box, window), test.visible)
                << test.name << " in the window at " << window.origin.x << ", " << window.origin.y;
        }
    }
}

} // namespace
} // namespace ember
