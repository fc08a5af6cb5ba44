// A moved sprite's frame reads a few cache lines of a large object: its
// update only the node's first line (with the vtable pointer); its visit
// that line, the line that begins with the model-view translation and the
// sprite's own line; batching the sprite's line and the two after it. A member added among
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
              static_cast<const void*>(&cameraMask_), static_cast<const void*>(&subclassMoveMark_)})
            EXPECT_EQ(line(member), 0u);
        // The translation begins a line that ends where the sprite's begins.
        const size_t translation = offsetOf(&modelViewTransform_.m[12]);
        EXPECT_EQ(translation % kLine, 0u);
        EXPECT_EQ(line(&placement2D_), translation / kLine);
        const size_t own = translation / kLine + 1;
        EXPECT_EQ(offsetOf(&dirty_), own * kLine);
        EXPECT_EQ(line(&insideBounds_), own);
        // Batching reads the command's first 40 bytes, within the two lines
        // after the sprite's.
        const QuadCommand& command = movingQuad_.commandForOtherUse();
        EXPECT_LE(offsetOf(&command) + 40, (own + 3) * kLine);
        EXPECT_EQ(line(&command), (offsetOf(&command) + 39) / kLine);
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
