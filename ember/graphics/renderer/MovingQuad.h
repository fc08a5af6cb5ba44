#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Lanes.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/RenderQueue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ember {

class GLProgramState;
class Renderer;

// One quad drawn under its node's own model-view matrix, with all a frame in
// which the node has only moved needs to queue it again: the quad's corners
// and its window-test box in view space but for the matrix's translation
// (rotated and scaled), the command referring to them, and whether that
// command can go again as it is. Such a frame costs the window test, which
// adds the translation to the box, and an append; the renderer adds the
// translation to the corners as it writes the vertices (writeTranslated).
// Both sum as Mat4::transformVector sums, so the vertices and the test are
// the whole matrix's to the last bit.
class MovingQuad {
public:
    // What the window test takes from the box and the model-view matrix but
    // its translation: the box's centre before the translation is added,
    // and its half extents, in view space.
    struct WindowTestBox {
        float centreX;
        float centreY;
        float halfWidth;
        float halfHeight;
    };
    // For a box of contentSize (points, bottom-left at the node's origin).
    static WindowTestBox windowTestBox(const Mat4& modelView, const Size& contentSize);
    // Whether the box, moved by the translation, overlaps a window of
    // winSize points. Both inequalities are strict, so a box that only
    // touches an edge from outside is culled.
    static bool isInWindow(const WindowTestBox& box, float translationX, float translationY,
                           const Size& winSize) {
        return isInHalfWindow(box, translationX, translationY, Size(winSize.width / 2, winSize.height / 2));
    }
    // The same for the window's half extents.
    static bool isInHalfWindow(const WindowTestBox& box, float translationX, float translationY,
                               const Size& halfWindow) {
        const float hw = halfWindow.width;
        const float hh = halfWindow.height;
        const float dx = box.centreX + translationX - hw;
        const float dy = box.centreY + translationY - hh;
        return std::fabs(dx) - box.halfWidth < hw && std::fabs(dy) - box.halfHeight < hh;
    }
    // A vertex from its position already multiplied by the first three
    // columns: only the translation is added.
    static void writeTranslated(const Vec4& inView, const Lanes& translation, const ColorTexVertex& in,
                                ColorTexVertex* out) {
        Lanes p;
        std::memcpy(&p, &inView, sizeof(p));
        p += translation;
        // Sixteen bytes: the fourth lane lands on the colour, written next.
        static_assert(offsetof(ColorTexVertex, color) == sizeof(float) * 3,
                      "the colour follows the position");
        std::memcpy(static_cast<void*>(out), &p, sizeof(p));
        out->color = in.color;
        out->texCoord = in.texCoord;
    }

    // After any change of the matrix but its translation, or of the quad's
    // corners: the view is made again at the next queue.
    void invalidateView() { marks_ &= static_cast<uint8_t>(~VIEW_HOLDS); }

    // Queues the quad under modelView, its node's own matrix, which like
    // the quad must stay unchanged until the end of the next render; makes
    // the view first when it does not hold. After a change of the matrix
    // the window test runs again against the open camera pass's culling
    // window and *inside keeps its answer; nothing is queued outside it.
    // flags are the visit's.
    void queue(Renderer* renderer, float globalOrder, uint32_t textureName, GLProgramState* programState,
               const BlendFunc& blend, const ColorTexQuad& quad, const Mat4& modelView,
               const Size& contentSize, uint32_t flags, bool matrixChanged, bool* inside);
    // Whether the command, as the last queue left it, can go again with
    // only a new translation: the view holds, the command is 2-D and of
    // global order 0, nothing it was queued with has changed since
    // (forbidRequeue), and its texture still has this name.
    bool canRequeue(uint32_t textureName) const {
        return marks_ == (VIEW_HOLDS | REQUEUEABLE) && command_.getTextureID() == textureName;
    }
    // After a change of anything queue takes but the matrix and the quad
    // (the global order, the material, or what decides that the owner
    // queues the quad this way): the next queue is a whole one.
    void forbidRequeue() { marks_ &= static_cast<uint8_t>(~REQUEUEABLE); }
    // After canRequeue: queues the command again under the new translation
    // of its matrix, culled against window (null: nothing is culled), into
    // queue (null: nowhere). Answers whether it is inside the window.
    bool requeue(RenderQueue* queue, const Mat4& modelView, const Size* window) {
        const bool inside = !window || isInWindow(box_, modelView.m[12], modelView.m[13], *window);
        if (inside && queue) queue->appendToZero(&command_);
        return inside;
    }
    // The same for the window's half extents (null: nothing is culled).
    bool requeueInHalfWindow(RenderQueue* queue, const Mat4& modelView, const Size* halfWindow) {
        const bool inside =
            !halfWindow || isInHalfWindow(box_, modelView.m[12], modelView.m[13], *halfWindow);
        if (inside && queue) queue->appendToZero(&command_);
        return inside;
    }

    // The command for any other drawing of the quad (the caller initialises
    // and queues it); it can no longer be queued again as it is.
    QuadCommand& commandForOtherUse() {
        marks_ &= static_cast<uint8_t>(~REQUEUEABLE);
        return command_;
    }

private:
    enum : uint8_t { VIEW_HOLDS = 1, REQUEUEABLE = 2 };

    // Fills box_ and corners_ from the matrix and the quad.
    void makeView(const Mat4& modelView, const ColorTexQuad& quad, const Size& contentSize);

    // What canRequeue reads first, the command's own fields the visit
    // compares at its head; then what batching reads: the corners.
    uint8_t marks_ = 0;
    WindowTestBox box_{};
    QuadCommand command_;
    Vec4 corners_[4]; // top left, bottom left, top right, bottom right
};

} // namespace ember
