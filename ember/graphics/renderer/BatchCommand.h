#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <cstdint>

namespace ember {

class GLProgram;
class TextureAtlas;

// Draws a whole texture atlas (a sprite batch) with one program and blend.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();

    // The program and the atlas are not retained and must live until the end
    // of the next render. The texture is the atlas texture's GL name.
    void init(float globalOrder, GLProgram* program, const BlendFunc& blend, TextureAtlas* atlas,
              const Mat4& modelView, uint32_t flags);

    // Uses the program with the model-view, binds the texture and the blend,
    // then draws every quad of the atlas.
    void execute();

    uint32_t getTextureID() const { return textureID_; }
    GLProgram* getGLProgram() const { return program_; }
    const BlendFunc& getBlendType() const { return blend_; }
    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    const Mat4& getModelView() const { return modelView_; }

private:
    uint32_t textureID_ = 0;
    GLProgram* program_ = nullptr;
    BlendFunc blend_ = BlendFunc::OFF;
    TextureAtlas* textureAtlas_ = nullptr;
    Mat4 modelView_;
};

} // namespace ember
