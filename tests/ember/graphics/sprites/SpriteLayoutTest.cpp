// A moved sprite's frame reads a few cache lines of a large object: its
// update only the node's first line (with the vtable pointer); its visit
// that line, the line that begins with the model-view translation and the
// first of its moving quad's two; batching those two. A member added among
// them spreads the frame over more lines, which nothing but the benchmark's
// cache simulation would show.

#include "ember/graphics/sprites/Sprite.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace ember {
namespace {

constexpr size_t kLine = 64;

class LayoutProbe : public Sprite {
public:
    size_t offsetOf(const void* member) const {
        return static_cast<size_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(this));
    }
    size_t line(const void* member) const { return offsetOf(member) / kLine; }

    void expectLayout() {
        // What moving reads and writes and the visit checks, beside the
        // vtable pointer.
        for (const void* member :
             {static_cast<const void*>(&position_), static_cast<const void*>(&marks_),
              static_cast<const void*>(&cameraMask_), static_cast<const void*>(&subclassMoveMark_),
              static_cast<const void*>(&movingQuadMarks_)})
            EXPECT_EQ(line(member), 0u);
        EXPECT_EQ(line(&movingQuadMarks_),
                  (offsetOf(&movingQuadMarks_) + sizeof(movingQuadMarks_) - 1) / kLine);
        // The translation begins a line that also holds the placement and
        // the moving quad's window-test box.
        const size_t translation = offsetOf(&modelViewTransform_.m[12]);
        EXPECT_EQ(translation % kLine, 0u);
        EXPECT_EQ(line(&placement2D_), translation / kLine);
        EXPECT_EQ(offsetOf(&movingQuadBox_) + sizeof(movingQuadBox_), translation + kLine);
        // The quad in view space begins a line, and the command's first 16
        // bytes, all that batching reads of it, end the next.
        const QuadCommand& command = movingQuad_.commandForOtherUse(&movingQuadMarks_);
        const size_t view = offsetOf(command.viewBefore());
        EXPECT_EQ(view % kLine, 0u);
        EXPECT_EQ(offsetOf(&command) + 16, view + 2 * kLine);
    }
};

TEST(SpriteLayoutTest, AMovedSpritesFrameStateLiesInTheLinesLaidOutForIt) {
    EXPECT_EQ(alignof(Sprite), kLine);
    // A member added where the lines are full costs a whole line more.
    EXPECT_LE(sizeof(Node), 12 * kLine);
    auto* probe = new LayoutProbe();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(probe) % kLine, 0u);
    probe->expectLayout();
    probe->release();
}

} // namespace
} // namespace ember
