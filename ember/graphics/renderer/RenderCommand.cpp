/*
 * Shares one camera-pass view among all commands: Renderer sets or clears it through
 * setCameraPassView, and init3D reads it for a 3D command's depth.
 */
#include "ember/graphics/renderer/RenderCommand.h"

#include "ember/foundation/math/Mat4.h"

namespace ember {

namespace {

bool cameraPassOpen = false;
Mat4 cameraPassView;

} // namespace

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelView) {
    is3D_ = true;
    // Outside a camera's pass the depth keeps its value.
    if (const Mat4* view = getCameraPassView()) depth_ = depthInView(*view, modelView);
}

const Mat4* RenderCommand::getCameraPassView() {
    return cameraPassOpen ? &cameraPassView : nullptr;
}

void RenderCommand::setCameraPassView(const Mat4* view) {
    cameraPassOpen = view != nullptr;
    if (view) cameraPassView = *view;
}

float RenderCommand::depthInView(const Mat4& view, const Mat4& modelView) {
    // The view-space z of the model-view translation, negated: with an identity view and a
    // translation z of -5 the depth is 5.
    return -(view.m[2] * modelView.m[12] + view.m[6] * modelView.m[13] + view.m[10] * modelView.m[14] +
             view.m[14]);
}

} // namespace ember
