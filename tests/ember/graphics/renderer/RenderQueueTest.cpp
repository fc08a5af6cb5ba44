/*
 * Tests of how the render queue files commands into its lists by global order, 3D state and
 * transparency, sorts those lists, keeps submission order in the zero list, clears, and counts the
 * quads each list holds beyond one a command. Commands live on the stack or in vectors and are
 * passed by pointer, so each must outlive the queue's use of it. DepthCommand writes the protected
 * depth field a visiting camera would set, so the transparent 3D sort can be checked without a
 * camera.
 */
#include "ember/graphics/renderer/RenderQueue.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/QuadCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ember {
namespace {

// A command whose depth can be set, as a visiting camera would.
class DepthCommand : public CustomCommand {
public:
    // Writes the inherited depth_ field directly, giving the transparent 3D commands distinct
    // depths.
    void setDepth(float depth) { depth_ = depth; }
};

TEST(RenderQueueTest, FilesCommandsByGlobalOrderAnd3DState) {
    struct Case {
        float globalOrder;
        bool is3D;
        bool transparent;
        RenderQueue::QueueGroup list;
    };
    // Negative and positive orders pick their list whatever the 3D state; only an order of 0
    // splits 3D into opaque and transparent lists, and NaN is filed as if it were 0.
    const Case cases[] = {
        {-1.0f, false, true, RenderQueue::GLOBALZ_NEG}, {-1.0f, true, false, RenderQueue::GLOBALZ_NEG},
        {0.0f, true, false, RenderQueue::OPAQUE_3D},    {0.0f, true, true, RenderQueue::TRANSPARENT_3D},
        {0.0f, false, true, RenderQueue::GLOBALZ_ZERO}, {NAN, false, true, RenderQueue::GLOBALZ_ZERO},
        {NAN, true, false, RenderQueue::OPAQUE_3D},     {0.5f, true, true, RenderQueue::GLOBALZ_POS},
    };
    for (const Case& c : cases) {
        CustomCommand command;
        command.init(c.globalOrder);
        command.set3D(c.is3D);
        command.setTransparent(c.transparent);
        // A fresh queue for each case, so a list size of 1 can only come from this case's command.
        RenderQueue queue;
        queue.append(&command);
        ASSERT_EQ(queue.getSubQueueSize(c.list), 1u)
            << "order " << c.globalOrder << " 3D " << c.is3D << " transparent " << c.transparent;
        EXPECT_EQ(queue.size(), 1u);
    }
}

TEST(RenderQueueTest, SortOrdersByGlobalOrderAndDepthKeepingTheZeroListInSubmission) {
    DepthCommand commands[9];
    // Commands 5 and 6 both sit at order 0, so the zero list's order can only come from
    // submission.
    const float orders[] = {-1.0f, -3.0f, -2.0f, 5.0f, 1.0f, 0.0f, 0.0f};
    RenderQueue queue;
    for (int i = 0; i < 7; ++i) {
        commands[i].init(orders[i]);
        queue.append(&commands[i]);
    }
    // Two transparent 3D commands at depth 1 and 4.
    for (int i = 7; i < 9; ++i) {
        commands[i].init(0.0f);
        commands[i].set3D(true);
        commands[i].setDepth(i == 7 ? 1.0f : 4.0f);
        queue.append(&commands[i]);
    }
    queue.sort();

    auto orderOf = [&](RenderQueue::QueueGroup group) {
        std::vector<float> out;
        for (RenderCommand* c : queue.getSubQueue(group))
            out.push_back(c->getGlobalOrder());
        return out;
    };
    // The negative and positive lists are sorted ascending by global order.
    EXPECT_EQ(orderOf(RenderQueue::GLOBALZ_NEG), (std::vector<float>{-3.0f, -2.0f, -1.0f}));
    EXPECT_EQ(orderOf(RenderQueue::GLOBALZ_POS), (std::vector<float>{1.0f, 5.0f}));
    ASSERT_EQ(queue.getSubQueueSize(RenderQueue::GLOBALZ_ZERO), 2u);
    // The zero list is not reordered: command 5, appended first, stays ahead of command 6.
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_ZERO)[0], &commands[5]);
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_ZERO)[1], &commands[6]);
    ASSERT_EQ(queue.getSubQueueSize(RenderQueue::TRANSPARENT_3D), 2u);
    // Transparent 3D commands sort by depth descending, so command 8 at depth 4 comes before
    // command 7 at depth 1.
    EXPECT_EQ(queue.getSubQueue(RenderQueue::TRANSPARENT_3D)[0], &commands[8]); // larger depth first
}

TEST(RenderQueueTest, AppendingToTheZeroListKeepsSubmissionOrderAsTheListGrows) {
    // Both ways into the zero list, alternating, from an empty list through
    // several growths and again after a clear, which keeps the room.
    std::vector<CustomCommand> commands(100);
    RenderQueue queue;
    for (int round = 0; round < 2; ++round) {
        queue.clear();
        for (size_t i = 0; i < commands.size(); ++i) {
            // Every third command goes through append and the rest through appendToZero; all of
            // them must land in one list in submission order.
            if (i % 3 == 0) {
                queue.append(&commands[i]);
            } else {
                queue.appendToZero(&commands[i]);
            }
        }
        const std::vector<RenderCommand*>& zero = queue.getSubQueue(RenderQueue::GLOBALZ_ZERO);
        ASSERT_EQ(zero.size(), commands.size());
        for (size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(zero[i], &commands[i]) << "round " << round << ", command " << i;
        // size() counts the commands in every list, here only the zero list.
        EXPECT_EQ(queue.size(), commands.size());
    }
}

TEST(RenderQueueTest, ClearEmptiesEveryList) {
    CustomCommand negative, zero, positive;
    negative.init(-1.0f);
    positive.init(1.0f);
    RenderQueue queue;
    queue.append(&negative);
    queue.append(&zero);
    queue.append(&positive);
    queue.clear();
    // The negative, zero and positive lists are all emptied, so the total is 0.
    EXPECT_EQ(queue.size(), 0u);
}

TEST(RenderQueueTest, CountsTheQuadsEachListHoldsBeyondOneACommand) {
    // With a list's length, what bounds the quads the renderer may batch
    // from it.
    std::vector<ColorTexQuad> quads(5);
    QuadCommand none, one, five, behind;
    none.init(0.0f, 1, nullptr, BlendFunc::OFF, quads.data(), 0, Mat4::IDENTITY, 0);
    one.init(0.0f, 1, nullptr, BlendFunc::OFF, quads.data(), 1, Mat4::IDENTITY, 0);
    five.init(0.0f, 1, nullptr, BlendFunc::OFF, quads.data(), 5, Mat4::IDENTITY, 0);
    behind.init(-1.0f, 1, nullptr, BlendFunc::OFF, quads.data(), 3, Mat4::IDENTITY, 0);
    CustomCommand custom;
    custom.init(0.0f);
    RenderQueue queue;
    for (RenderCommand* command : std::vector<RenderCommand*>{&none, &one, &five, &custom, &behind})
        queue.append(command);
    // Each quad command adds its count minus one, while empty and custom commands add nothing: 0 +
    // 0 + 4 + 0 = 4 in the zero list, and 3 − 1 = 2 in the negative list.
    EXPECT_EQ(queue.getQuadsBeyondOne(RenderQueue::GLOBALZ_ZERO), 4u);
    EXPECT_EQ(queue.getQuadsBeyondOne(RenderQueue::GLOBALZ_NEG), 2u);
    EXPECT_EQ(queue.getQuadsBeyondOne(RenderQueue::GLOBALZ_POS), 0u);
    queue.clear();
    // clear also resets these counters, not only the lists.
    EXPECT_EQ(queue.getQuadsBeyondOne(RenderQueue::GLOBALZ_ZERO), 0u);
    EXPECT_EQ(queue.getQuadsBeyondOne(RenderQueue::GLOBALZ_NEG), 0u);
}

} // namespace
} // namespace ember
