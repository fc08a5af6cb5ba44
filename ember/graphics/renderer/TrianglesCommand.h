#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <cstdint>
#include <sys/types.h>

namespace ember {

class GLProgramState;
struct ColorTexVertex;

// Indexed triangles of one material. The renderer copies them into its
// triangle buffer (positions into eye space) and merges consecutive
// commands of equal, non-zero material ids into one draw call. A command
// larger than the buffer, or whose indices name vertices it does not have,
// is not drawn.
class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        const ColorTexVertex* vertices = nullptr; // not owned
        const uint16_t* indices = nullptr;        // not owned
        ssize_t vertexCount = 0;
        ssize_t indexCount = 0;
    };

    TrianglesCommand();
    // The arrays stay owned by the caller and must live until the end of
    // the next render. The material id is recomputed only when the texture,
    // the blend or the program state changed.
    void init(float globalOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);
    // As a quad command's: texture, blend, program state with the model-view.
    void applyMaterial() const;

    uint32_t getTextureID() const { return textureID_; }
    const Triangles& getTriangles() const { return triangles_; }
    ssize_t getVertexCount() const { return triangles_.vertexCount; }
    ssize_t getIndexCount() const { return triangles_.indexCount; }
    const Mat4& getModelView() const { return modelView_; }

private:
    uint32_t textureID_ = 0;
    GLProgramState* programState_ = nullptr; // not retained
    BlendFunc blend_ = BlendFunc::OFF;
    Triangles triangles_;
    Mat4 modelView_;
};

} // namespace ember
