#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <cstdint>

namespace ember {

class GLProgramState;
class Primitive;
class Renderer;

// Draws one primitive with its material, in order; never merged.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    // The primitive and the state stay the caller's and must live until the
    // end of the next render.
    void init(float globalOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              Primitive* primitive, const Mat4& modelView, uint32_t flags);
    // Texture, blend and program state, the primitive's draw, and one draw
    // call with the primitive's count on the counters of renderer (the
    // frame context's when null); nothing counted when the primitive refuses to
    // draw.
    void execute(Renderer* renderer = nullptr) const;

    Primitive* getPrimitive() const { return primitive_; }

private:
    uint32_t textureID_ = 0;
    GLProgramState* programState_ = nullptr; // not retained
    BlendFunc blend_ = BlendFunc::OFF;
    Primitive* primitive_ = nullptr; // not retained
    Mat4 modelView_;
};

} // namespace ember
