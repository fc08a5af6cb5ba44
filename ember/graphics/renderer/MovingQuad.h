#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Lanes.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/RenderQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ember {

class GLProgramState;
class Renderer;

// One quad drawn under its node's own model-view matrix, with all a frame in
// which the node has only moved needs to queue it again: the quad and its
// window-test box in view space but for the matrix's translation (rotated
// and scaled), the command referring to them, and whether that command can
// go again as it is. Such a frame costs the window test, which adds the
// translation to the box, a copy of the translation and an append; the
// renderer adds the translation to the vertices as it writes them. Both sum
// as Mat4::transformVector sums, so the vertices and the test are the whole
// matrix's to the last bit.
//
// The quad in view space and the command's head fill two cache lines, all
// that batching reads of it. The marks and the box, which the visit reads,
// are the owner's to keep (Marks, WindowTestBox), where that visit reads
// anyway: a node keeps them in its first and last lines.
class alignas(64) MovingQuad {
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
    // Whether the command may go again, and the culling answer; six bytes
    // without alignment, so that they fit beside a node's own marks.
    struct Marks {
        uint8_t bits = 0;
        // The last window test's answer, which the owner may also set.
        bool inside = true;
        // The count of texture name changes when the command was last
        // queued (getTextureNameChanges).
        unsigned char textureNameChanges[4] = {};
    };
    static_assert(alignof(Marks) == 1 && sizeof(Marks) == 6, "the marks pack into a node's first line");

    // A culling window as the window test takes it: its centre and half
    // extents.
    struct HalfWindow {
        float centreX;
        float centreY;
        float halfWidth;
        float halfHeight;
    };
    // For a window of the model-view space (points). A window at the origin
    // has its half extents as its centre, to the bit.
    static HalfWindow halfWindow(const Rect& window) {
        const float halfWidth = window.size.width / 2;
        const float halfHeight = window.size.height / 2;
        return {window.origin.x + halfWidth, window.origin.y + halfHeight, halfWidth, halfHeight};
    }

    // For a box of contentSize (points, bottom-left at the node's origin).
    static WindowTestBox windowTestBox(const Mat4& modelView, const Size& contentSize);
    // Whether the box, moved by the translation (x, y), overlaps the
    // window. Both inequalities are strict, so a box that only touches an
    // edge from outside is culled.
    static bool isInWindow(const WindowTestBox& box, const float* translation, const Rect& window) {
        return isInHalfWindow(box, translation, halfWindow(window));
    }
    // The same for a translation (x, y) and the window's centre and half
    // extents, both axes at once.
    static bool isInHalfWindow(const WindowTestBox& box, const float* translation, const HalfWindow& window) {
        static_assert(offsetof(WindowTestBox, centreY) == offsetof(WindowTestBox, centreX) + sizeof(float) &&
                          offsetof(WindowTestBox, halfHeight) ==
                              offsetof(WindowTestBox, halfWidth) + sizeof(float),
                      "the box's pairs are read as two lanes each");
        static_assert(offsetof(HalfWindow, centreY) == offsetof(HalfWindow, centreX) + sizeof(float) &&
                          offsetof(HalfWindow, halfHeight) == offsetof(HalfWindow, halfWidth) + sizeof(float),
                      "the window's pairs are read as two lanes each");
        const Lanes fromCentre = (loadPair(&box.centreX) + loadPair(translation)) - loadPair(&window.centreX);
        return bothOfPair(absLanes(fromCentre) - loadPair(&box.halfWidth) < loadPair(&window.halfWidth));
    }
    // After any change of the matrix but its translation, or of the quad's
    // corners: the view is made again at the next queue.
    static void invalidateView(Marks* marks) { marks->bits &= static_cast<uint8_t>(~VIEW_HOLDS); }

    // Queues the quad under modelView, its node's own matrix, which like
    // the quad must stay unchanged until the end of the next render; makes
    // the view and *box first when it does not hold. With testAgain (the
    // matrix changed since marks->inside was answered, or the culling
    // window is another) the window test runs again against the open
    // camera pass's culling window and marks->inside keeps its answer;
    // outside it the command is made all the same but not queued, so that
    // it can go again once it is inside.
    // The quad's colours and texture coordinates are taken at every queue,
    // so a change of them needs forbidRequeue. flags are the visit's.
    // textureNameChanges is the count of texture name changes
    // (Texture2D::getNameChanges) under which textureName was read.
    void queue(Marks* marks, WindowTestBox* box, Renderer* renderer, float globalOrder, uint32_t textureName,
               uint32_t textureNameChanges, GLProgramState* programState, const BlendFunc& blend,
               const ColorTexQuad& quad, const Mat4& modelView, const Size& contentSize, uint32_t flags,
               bool testAgain);
    // Whether the command, as the last queue left it, can go again with
    // only a new translation: the view holds, the command is 2-D and of
    // global order 0, nothing it was queued with has changed since
    // (forbidRequeue), and no texture's name has changed since: the count
    // is still the one queue took. One count for all textures costs a
    // moved quad one comparison; a texture's name seldom changes.
    static bool canRequeue(const Marks& marks, uint32_t textureNameChanges) {
        return marks.bits == (VIEW_HOLDS | REQUEUEABLE) && getTextureNameChanges(marks) == textureNameChanges;
    }
    // After a change of anything queue takes but the matrix and the quad's
    // corners (the global order, the material, the quad's colours and
    // texture coordinates, or what decides that the owner queues the quad
    // this way): the next queue is a whole one.
    static void forbidRequeue(Marks* marks) { marks->bits &= static_cast<uint8_t>(~REQUEUEABLE); }
    // After canRequeue: queues the command again under the new translation
    // of its matrix, culled with box (as queue left it) against window
    // (null: nothing is culled), into queue (null: nowhere). Answers
    // whether it is inside the window.
    bool requeue(const WindowTestBox& box, RenderQueue* queue, const Mat4& modelView, const Rect* window) {
        if (!window) return requeueInHalfWindow(box, queue, modelView, nullptr);
        const HalfWindow half = halfWindow(*window);
        return requeueInHalfWindow(box, queue, modelView, &half);
    }
    // The same for the window's centre and half extents (null: nothing is
    // culled).
    bool requeueInHalfWindow(const WindowTestBox& box, RenderQueue* queue, const Mat4& modelView,
                             const HalfWindow* window) {
        const bool inside = !window || isInHalfWindow(box, modelView.m + 12, *window);
        if (inside && queue) append(queue, modelView);
        return inside;
    }

    // The command for any other drawing of the quad (the caller initialises
    // and queues it); it can no longer be queued again as it is.
    QuadCommand& commandForOtherUse(Marks* marks) {
        forbidRequeue(marks);
        return command_;
    }

private:
    enum : uint8_t { VIEW_HOLDS = 1, REQUEUEABLE = 2 };

    // The count in marks.textureNameChanges.
    static uint32_t getTextureNameChanges(const Marks& marks) {
        uint32_t count;
        std::memcpy(&count, marks.textureNameChanges, sizeof(count));
        return count;
    }
    // Fills *box and the positions of view_ from the matrix and the quad.
    void makeView(Marks* marks, WindowTestBox* box, const Mat4& modelView, const ColorTexQuad& quad,
                  const Size& contentSize);
    void append(RenderQueue* queue, const Mat4& modelView) {
        std::memcpy(view_.translation, modelView.m + 12, sizeof(view_.translation));
        queue->appendToZero(&command_);
    }

    // The quad in view space, whose translation the visit writes, and the
    // command right after it, which finds it there: two lines.
    QuadCommand::QuadInView view_{};
    QuadCommand command_;
    // The command's first 16 bytes hold all batching reads of it.
    static_assert(sizeof(QuadCommand::QuadInView) + 16 == 2 * 64,
                  "the view and the command's head fill two lines");
};

} // namespace ember
