#include "ember/graphics/renderer/QuadCommand.h"

#include "ember/graphics/shaders/GLStateCache.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace ember {

QuadCommand::QuadCommand() : RenderCommand(Kind::QUAD) {}

void QuadCommand::init(float globalOrder, uint32_t textureName, GLProgramState* programState,
                       const BlendFunc& blend, const ColorTexQuad* quads, ssize_t quadCount,
                       const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    quads_ = quads;
    quadCount_ = quadCount;
    modelView_ = modelView;
    if (textureID_ != textureName || blend_ != blend || programState_ != programState) {
        textureID_ = textureName;
        blend_ = blend;
        programState_ = programState;
        computeMaterialID();
    }
}

void QuadCommand::computeMaterialID() {
    // Merging needs the program's name and user uniforms, read from the
    // program state; until states can be read, every quad is drawn unmerged.
    materialID_ = MATERIAL_ID_DO_NOT_BATCH;
}

void QuadCommand::applyMaterial() const {
    // Applying the program state needs the shader programs; until they exist
    // the quads draw with the current program.
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
}

uint32_t QuadCommand::hashMaterial(uint32_t programName, uint32_t textureName, const BlendFunc& blend) {
    const uint32_t key[4] = {programName, textureName, blend.src, blend.dst};
    return XXH32(key, sizeof(key), 0);
}

} // namespace ember
