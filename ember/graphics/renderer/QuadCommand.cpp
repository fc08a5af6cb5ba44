#include "ember/graphics/renderer/QuadCommand.h"

#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <xxhash.h>

namespace ember {

QuadCommand::QuadCommand() : RenderCommand(Kind::QUAD) {}

QuadCommand::QuadCommand(const QuadCommand& other) : RenderCommand(other) {
    *this = other;
}

QuadCommand& QuadCommand::operator=(const QuadCommand& other) {
    if (this == &other) return *this;
    RenderCommand::operator=(other);
    // The copy's quad in view space would have to lie before the copy.
    if (shape_ == SINGLE_QUAD_IN_VIEW) setShape(SINGLE_QUAD);
    textureID_ = other.textureID_;
    programState_ = other.programState_;
    blend_ = other.blend_;
    quads_ = other.quads_;
    quadCount_ = other.quadCount_;
    ownModelView_ = other.ownModelView_;
    // A copy of a copy refers to its own.
    modelView_ = other.modelView_ == &other.ownModelView_ ? &ownModelView_ : other.modelView_;
    return *this;
}

void QuadCommand::init(float globalOrder, uint32_t textureName, GLProgramState* programState,
                       const BlendFunc& blend, const ColorTexQuad* quads, ssize_t quadCount,
                       const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    quads_ = quads;
    quadCount_ = quadCount;
    ownModelView_ = modelView;
    modelView_ = &ownModelView_;
    setShape(quadCount == 1 && quads ? SINGLE_QUAD : 0);
    setMaterial(textureName, programState, blend);
}

void QuadCommand::computeMaterialID() {
    // User uniforms may differ per command while the program is the same,
    // so such quads are never merged; without a state there is no program.
    GLProgram* program = programState_ ? programState_->getGLProgram() : nullptr;
    if (!program || programState_->getUniformCount() > 0) {
        materialID_ = MATERIAL_ID_DO_NOT_BATCH;
        return;
    }
    materialID_ = hashMaterial(program->getProgram(), textureID_, blend_);
}

void QuadCommand::applyMaterial() const {
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
    if (programState_) programState_->apply(*modelView_);
}

uint32_t QuadCommand::hashMaterial(uint32_t programName, uint32_t textureName, const BlendFunc& blend) {
    const uint32_t key[4] = {programName, textureName, blend.src, blend.dst};
    return XXH32(key, sizeof(key), 0);
}

} // namespace ember
