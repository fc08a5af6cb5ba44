#include "ember/graphics/renderer/MovingQuad.h"

#include "ember/graphics/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ember {

MovingQuad::WindowTestBox MovingQuad::windowTestBox(const Mat4& modelView, const Size& contentSize) {
    const float sx = contentSize.width / 2;
    const float sy = contentSize.height / 2;
    const float* m = modelView.m;
    WindowTestBox box;
    // The box's centre, M * (sx, sy, 0, 1), as Mat4::transformVector sums
    // it, before the translation.
    box.centreX = (sx * m[0] + sy * m[4]) + 0.0f * m[8];
    box.centreY = (sx * m[1] + sy * m[5]) + 0.0f * m[9];
    box.halfWidth = std::max(std::fabs(sx * m[0] + sy * m[4]), std::fabs(sx * m[0] - sy * m[4]));
    box.halfHeight = std::max(std::fabs(sx * m[1] + sy * m[5]), std::fabs(sx * m[1] - sy * m[5]));
    return box;
}

void MovingQuad::makeView(Marks* marks, WindowTestBox* box, const Mat4& modelView, const ColorTexQuad& quad,
                          const Size& contentSize) {
    *box = windowTestBox(modelView, contentSize);
    const float* m = modelView.m;
    const ColorTexVertex* const corners[4] = {&quad.topLeft, &quad.bottomLeft, &quad.topRight,
                                              &quad.bottomRight};
    for (int i = 0; i < 4; ++i) {
        // M * (position, 1) before the translation, as Mat4::transformVector sums it.
        const Vec3& p = corners[i]->position;
        view_.vertices[i].position.set((p.x * m[0] + p.y * m[4]) + p.z * m[8],
                                       (p.x * m[1] + p.y * m[5]) + p.z * m[9],
                                       (p.x * m[2] + p.y * m[6]) + p.z * m[10]);
    }
    marks->bits |= VIEW_HOLDS;
}

void MovingQuad::queue(Marks* marks, WindowTestBox* box, Renderer* renderer, float globalOrder,
                       uint32_t textureName, uint32_t textureNameChanges, GLProgramState* programState,
                       const BlendFunc& blend, const ColorTexQuad& quad, const Mat4& modelView,
                       const Size& contentSize, uint32_t flags, bool testAgain) {
    if (!(marks->bits & VIEW_HOLDS)) makeView(marks, box, modelView, quad, contentSize);
    if (testAgain) {
        const Rect* window = Renderer::getCullingWindow();
        marks->inside = !window || isInWindow(*box, modelView.m + 12, *window);
    }
    // Made ready even outside the window, so that a requeue can bring the
    // quad in once the window or the quad has moved.
    command_.initReferencing(globalOrder, textureName, programState, blend, &quad, 1, modelView, flags);
    const ColorTexVertex* const corners[4] = {&quad.topLeft, &quad.bottomLeft, &quad.topRight,
                                              &quad.bottomRight};
    for (int i = 0; i < 4; ++i) {
        view_.vertices[i].color = corners[i]->color;
        view_.vertices[i].texCoord = corners[i]->texCoord;
    }
    std::memcpy(view_.translation, modelView.m + 12, sizeof(view_.translation));
    command_.setQuadInView(&view_);
    std::memcpy(marks->textureNameChanges, &textureNameChanges, sizeof(marks->textureNameChanges));
    // Only a 2-D command of global order 0 goes straight to its list again.
    const bool requeueable = !command_.is3D() && globalOrder == 0.0f;
    marks->bits = requeueable ? VIEW_HOLDS | REQUEUEABLE : VIEW_HOLDS;
    if (marks->inside) renderer->addCommand(&command_);
}

} // namespace ember
