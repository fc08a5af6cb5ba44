/*
 * Records what is needed to draw a whole texture atlas with one program and blend, then draws
 * every quad when the renderer executes the command. Nothing is retained, so the program and the
 * atlas must outlive the command's execution.
 */
#include "ember/graphics/renderer/BatchCommand.h"

#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"

namespace ember {

BatchCommand::BatchCommand() : RenderCommand(Kind::BATCH) {}

void BatchCommand::init(float globalOrder, GLProgram* program, const BlendFunc& blend, TextureAtlas* atlas,
                        const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    // Without an atlas, or with an atlas that has no texture, the name is 0 and execute binds
    // texture 0.
    Texture2D* texture = atlas ? atlas->getTexture() : nullptr;
    textureID_ = texture ? texture->getName() : 0;
    program_ = program;
    blend_ = blend;
    textureAtlas_ = atlas;
    modelView_ = modelView;
}

void BatchCommand::execute() {
    // The atlas holds node-space quads: the program applies the model-view.
    if (program_) {
        program_->use();
        program_->setUniformsForBuiltins(modelView_);
    }
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
    if (textureAtlas_) textureAtlas_->drawQuads();
}

} // namespace ember
