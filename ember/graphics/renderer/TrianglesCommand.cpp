/*
 * Keeps a triangles command's arrays, model-view and material, and derives the material id the
 * renderer compares to merge consecutive commands into one draw call; applyMaterial sets that
 * material up for the draw.
 */
#include "ember/graphics/renderer/TrianglesCommand.h"

#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"

namespace ember {

TrianglesCommand::TrianglesCommand() : RenderCommand(Kind::TRIANGLES) {}

void TrianglesCommand::init(float globalOrder, uint32_t textureName, GLProgramState* programState,
                            const BlendFunc& blend, const Triangles& triangles, const Mat4& modelView,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    triangles_ = triangles;
    modelView_ = modelView;
    // Comparing against the last material lets a command re-initialised each frame with the same
    // texture, blend and program state skip rehashing.
    if (textureID_ != textureName || blend_ != blend || programState_ != programState) {
        textureID_ = textureName;
        blend_ = blend;
        programState_ = programState;
        GLProgram* program = programState_ ? programState_->getGLProgram() : nullptr;
        // The hash covers only the program, texture and blend, so a program state with uniforms of
        // its own, or no program, gets id 0 and is never merged.
        materialID_ = program && programState_->getUniformCount() == 0
                          ? QuadCommand::hashMaterial(program->getProgram(), textureID_, blend_)
                          : 0;
    }
}

void TrianglesCommand::applyMaterial() const {
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
    if (programState_) programState_->apply(modelView_);
}

} // namespace ember
