/*
 * Records what drawing one primitive needs and draws it. init stores the primitive and material
 * and copies the model-view matrix, deriving the material id with the hash quad commands use, or 0
 * without a program. execute applies texture, blend and program state before the draw, and counts
 * one batch and the primitive's count on the renderer only when the primitive actually drew.
 */
#include "ember/graphics/renderer/PrimitiveCommand.h"

#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Primitive.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"

namespace ember {

PrimitiveCommand::PrimitiveCommand() : RenderCommand(Kind::PRIMITIVE) {}

void PrimitiveCommand::init(float globalOrder, uint32_t textureName, GLProgramState* programState,
                            const BlendFunc& blend, Primitive* primitive, const Mat4& modelView,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    primitive_ = primitive;
    // A copy, so the caller's matrix may change after init.
    modelView_ = modelView;
    textureID_ = textureName;
    blend_ = blend;
    programState_ = programState;
    GLProgram* program = programState_ ? programState_->getGLProgram() : nullptr;
    materialID_ = program ? QuadCommand::hashMaterial(program->getProgram(), textureID_, blend_) : 0;
}

void PrimitiveCommand::execute(Renderer* renderer) const {
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
    if (programState_) programState_->apply(modelView_);
    // The material is applied even when the primitive then refuses to draw.
    if (!primitive_ || !primitive_->draw()) return;
    // Looked up only after a successful draw, since nothing is counted otherwise.
    if (!renderer) renderer = FrameContext::current()->getRenderer();
    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(
            static_cast<uint64_t>(primitive_->getCount() > 0 ? primitive_->getCount() : 0));
    }
}

} // namespace ember
