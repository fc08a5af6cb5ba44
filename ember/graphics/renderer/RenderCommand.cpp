#include "ember/graphics/renderer/RenderCommand.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/nodes/Camera.h"

namespace ember {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalOrder, const Mat4& modelView, uint32_t flags) {
    globalOrder_ = globalOrder;
    if (flags & FLAG_RENDER_AS_3D) {
        is3D_ = true;
        // With no camera visiting the depth keeps its value.
        if (const Camera* camera = Camera::getVisitingCamera()) depth_ = camera->getDepthInView(modelView);
    } else {
        is3D_ = false;
        depth_ = 0.0f;
    }
}

} // namespace ember
