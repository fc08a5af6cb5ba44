#include "ember/graphics/renderer/RenderCommand.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/nodes/Camera.h"

namespace ember {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelView) {
    is3D_ = true;
    // With no camera visiting the depth keeps its value.
    if (const Camera* camera = Camera::getVisitingCamera()) depth_ = camera->getDepthInView(modelView);
}

} // namespace ember
