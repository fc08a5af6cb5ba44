/*
 * Tests for how a Renderer's GroupCommandManager hands out ids, each one naming a render queue. A
 * new renderer starts with one queue, and each new id adds another. Released ids are reused most
 * recent first without adding queues, and a command gives its id back when it is destroyed. A
 * command may outlive its renderer, and a command without one has id -1.
 */
#include "ember/graphics/renderer/GroupCommand.h"

#include "ember/graphics/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace ember {
namespace {

TEST(GroupCommandTest, EachCommandGetsItsOwnNewQueue) {
    auto renderer = std::make_unique<Renderer>();
    GroupCommand first(renderer.get());
    GroupCommand second(renderer.get());
    EXPECT_EQ(static_cast<int>(first.getKind()), 4);
    // The renderer already owns one queue, so ids start at 1 and the count of 3 is that queue plus
    // two.
    EXPECT_EQ(first.getRenderQueueID(), 1);
    EXPECT_EQ(second.getRenderQueueID(), 2);
    EXPECT_EQ(renderer->getRenderQueueCount(), 3);
}

TEST(GroupCommandTest, ReleasedIdsAreReusedMostRecentFirstWithoutNewQueues) {
    auto renderer = std::make_unique<Renderer>();
    GroupCommandManager* manager = renderer->getGroupCommandManager();
    const int a = manager->getGroupID();
    const int b = manager->getGroupID();
    manager->releaseGroupID(a);
    manager->releaseGroupID(b);
    // Reuse is last released, first handed out.
    EXPECT_EQ(manager->getGroupID(), b);
    EXPECT_EQ(manager->getGroupID(), a);
    EXPECT_EQ(renderer->getRenderQueueCount(), 3);
}

TEST(GroupCommandTest, InitGivesTheIdBackAndTakesItAgain) {
    auto renderer = std::make_unique<Renderer>();
    GroupCommand command(renderer.get());
    const int id = command.getRenderQueueID();
    command.init(3.0f);
    // init releases the id and takes the most recent release, which is the same one, so no queue
    // is added.
    EXPECT_EQ(command.getRenderQueueID(), id);
    EXPECT_EQ(command.getGlobalOrder(), 3.0f);
    EXPECT_EQ(renderer->getRenderQueueCount(), 2);
}

TEST(GroupCommandTest, DestroyedCommandFreesItsQueueForTheNext) {
    auto renderer = std::make_unique<Renderer>();
    int id;
    {
        GroupCommand command(renderer.get());
        id = command.getRenderQueueID();
        EXPECT_TRUE(renderer->getGroupCommandManager()->isGroupIDInUse(id));
    }
    // Destroying the command released its id.
    EXPECT_FALSE(renderer->getGroupCommandManager()->isGroupIDInUse(id));
    GroupCommand next(renderer.get());
    EXPECT_EQ(next.getRenderQueueID(), id);
}

TEST(GroupCommandTest, AnIdGivenBackTwiceIsHandedOutOnce) {
    auto renderer = std::make_unique<Renderer>();
    GroupCommandManager* manager = renderer->getGroupCommandManager();
    const int id = manager->getGroupID();
    manager->releaseGroupID(id);
    manager->releaseGroupID(id);
    EXPECT_EQ(manager->getGroupID(), id);
    // The double release leaves only one copy to reuse, so the next request gets a different id.
    EXPECT_NE(manager->getGroupID(), id);
}

TEST(GroupCommandTest, CommandMayOutliveItsRenderer) {
    auto renderer = std::make_unique<Renderer>();
    auto command = std::make_unique<GroupCommand>(renderer.get());
    renderer.reset();
    // Only its own id is released and taken back, so init still works after the renderer is gone.
    command->init(1.0f); // reuses its own id; no renderer is needed
    EXPECT_EQ(command->getRenderQueueID(), 1);
    command.reset();
}

TEST(GroupCommandTest, WithoutARendererTheCommandHasNoQueue) {
    GroupCommand command(nullptr);
    command.init(0.0f);
    // With no renderer, no id is ever assigned, even after init.
    EXPECT_EQ(command.getRenderQueueID(), -1);
}

} // namespace
} // namespace ember
