#include "ember/graphics/renderer/RenderCommand.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/Renderer.h"

namespace ember {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelView) {
    is3D_ = true;
    // Outside a camera's pass the depth keeps its value.
    if (const Mat4* view = Renderer::getCameraPassView()) depth_ = depthInView(*view, modelView);
}

float RenderCommand::depthInView(const Mat4& view, const Mat4& modelView) {
    return -(view.m[2] * modelView.m[12] + view.m[6] * modelView.m[13] + view.m[10] * modelView.m[14] +
             view.m[14]);
}

} // namespace ember
