#include "ember/graphics/renderer/RenderCommand.h"

#include "ember/foundation/math/Mat4.h"

namespace ember {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalOrder, const Mat4& modelView, uint32_t flags) {
    globalOrder_ = globalOrder;
    if (flags & FLAG_RENDER_AS_3D) {
        is3D_ = true;
        // The depth in view comes from the visiting camera; with none
        // visiting the depth keeps its value.
        static_cast<void>(modelView);
    } else {
        is3D_ = false;
        depth_ = 0.0f;
    }
}

} // namespace ember
