#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <cstdint>
#include <cstddef>
#include <sys/types.h>

namespace ember {

class GLProgramState;
class Renderer;

// A light as mesh commands see it. Nothing in the engine makes lights; a
// caller that draws lit meshes hands its list to MeshCommand::setLights.
struct MeshLight {
    enum class Kind : int32_t { DIRECTIONAL = 0, POINT = 1, SPOT = 2, AMBIENT = 3 };
    Kind kind = Kind::AMBIENT;
    bool enabled = true;
    uint32_t lightFlag = 1; // matched against a mesh's light mask
    float intensity = 1;
    float range = 1;
    float innerAngleCos = 1;
    float outerAngleCos = 0;
    Color3B color = Color3B::WHITE;
    Mat4 nodeToWorld;
};

// A 3-D mesh drawn from its own vertex and index buffers. Consecutive mesh
// commands of one material id share the set-up (preBatchDraw) and the
// tear-down (postBatchDraw); each draws with batchDraw. Cull face and depth
// state are set as the command wants and put back afterwards.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Buffers are GL names owned by the caller; indexType GL_UNSIGNED_SHORT
    // or GL_UNSIGNED_INT.
    void init(float globalOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              uint32_t vertexBuffer, uint32_t indexBuffer, uint32_t primitive, uint32_t indexType,
              ssize_t indexCount, const Mat4& modelView, uint32_t flags);

    void setCullFaceEnabled(bool enabled) { cullFaceEnabled_ = enabled; }
    void setCullFace(uint32_t face) { cullFace_ = face; }
    void setDepthTestEnabled(bool enabled) { depthTestEnabled_ = enabled; }
    void setDepthWriteEnabled(bool enabled) { depthWriteEnabled_ = enabled; }
    void setDisplayColor(const Vec4& color) { displayColor_ = color; }
    // floats: paletteSize vec4 values, not owned.
    void setMatrixPalette(const float* palette, int paletteSize);
    void setLightMask(uint32_t mask) { lightMask_ = mask; }

    // The lights of the scene being drawn (not owned; null for none).
    static void setLights(const MeshLight* lights, size_t count);

    void preBatchDraw();
    // renderer: whose counters grow (the frame context's when null).
    void batchDraw(Renderer* renderer = nullptr);
    void postBatchDraw();
    // All three for one command on its own.
    void execute(Renderer* renderer = nullptr);
    void releaseVAO();

    uint32_t getVAO() const { return vao_; }

private:
    void buildVAO();
    void applyRenderState();
    void restoreRenderState();
    // "u_color" and, when set, "u_matrixPalette", into the program state.
    void setColorAndPalette();
    void applyUniforms();
    void setLightUniforms();
    void bindBuffersWithoutVAO();
    // Whether the bound index buffer holds the indices to draw.
    bool indicesFitBuffer() const;
    void draw(Renderer* renderer);

    uint32_t textureID_ = 0;
    GLProgramState* programState_ = nullptr; // not retained
    BlendFunc blend_ = BlendFunc::OFF;
    Vec4 displayColor_{1, 1, 1, 1};
    const float* matrixPalette_ = nullptr;
    int matrixPaletteSize_ = 0;
    uint32_t vao_ = 0;
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    uint32_t primitive_ = 0;
    uint32_t indexType_ = 0;
    ssize_t indexCount_ = 0;
    bool cullFaceEnabled_ = false;
    uint32_t cullFace_ = 0x0405; // GL_BACK
    bool depthTestEnabled_ = false;
    bool depthWriteEnabled_ = false;
    bool savedCullFaceEnabled_ = false;
    uint32_t savedCullFace_ = 0x0405;
    bool savedDepthTestEnabled_ = false;
    bool savedDepthWriteEnabled_ = false;
    Mat4 modelView_;
    uint32_t lightMask_ = 0xFFFFFFFFu;
};

} // namespace ember
