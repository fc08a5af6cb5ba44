#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <cstdint>
#include <sys/types.h>

namespace ember {

class GLProgramState;

// Textured quads drawn with one material (texture, program state, blend).
// The renderer copies the quads into its own buffer and merges consecutive
// commands whose material ids are equal and not 0.
class QuadCommand : public RenderCommand {
public:
    // Material id of commands that are never merged.
    static constexpr uint32_t MATERIAL_ID_DO_NOT_BATCH = 0;

    // A quad's vertices with their positions multiplied by the first three
    // columns of the model-view matrix (each lane summed as
    // Mat4::transformVector sums it), and that matrix's translation column:
    // the renderer only adds the translation as it writes the vertices.
    struct QuadInView {
        float translation[4];
        ColorTexVertex vertices[4]; // the quad's order
    };

    QuadCommand();
    QuadCommand(const QuadCommand& other);
    QuadCommand& operator=(const QuadCommand& other);

    // quads stay owned by the caller and must live until the end of the next
    // render. The material id is recomputed only when the texture, the blend
    // or the program state changed since the last init.
    void init(float globalOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              const ColorTexQuad* quads, ssize_t quadCount, const Mat4& modelView, uint32_t flags);
    // As init, but the command refers to modelView instead of copying it, so
    // the matrix, like the quads, must live unchanged until the end of the
    // next render: for a node passing its own model-view matrix.
    void initReferencing(float globalOrder, uint32_t textureName, GLProgramState* programState,
                         const BlendFunc& blend, const ColorTexQuad* quads, ssize_t quadCount,
                         const Mat4& modelView, uint32_t flags) {
        RenderCommand::init(globalOrder, modelView, flags);
        quads_ = quads;
        quadCount_ = quadCount;
        modelView_ = &modelView;
        setShape(quadCount == 1 && quads ? SINGLE_QUAD : 0);
        setMaterial(textureName, programState, blend);
    }

    // Optional, after an init of one quad: the quad in view space, which
    // the renderer then draws instead of the quad and the matrix. It must
    // lie right before the command, where the renderer finds it without
    // reading a pointer (MovingQuad keeps the two so); a quad anywhere else
    // is not taken. It must live, unchanged, as long as the quad.
    void setQuadInView(const QuadInView* quad) {
        if (shape_) setShape(quad && quad == viewBefore() ? SINGLE_QUAD_IN_VIEW : SINGLE_QUAD);
    }
    const QuadInView* getQuadInView() const { return shape_ == SINGLE_QUAD_IN_VIEW ? viewBefore() : nullptr; }
    // Where a command's quad in view space lies; it is there only when the
    // command is SINGLE_QUAD_IN_VIEW.
    const QuadInView* viewBefore() const {
        // As an address: the compiler knows only this object, not the one it
        // is part of.
        return reinterpret_cast<const QuadInView*>(reinterpret_cast<uintptr_t>(this) - sizeof(QuadInView));
    }

    // Binds the texture on unit 0, sets the blend and applies the program
    // state, all through the GL state cache.
    void applyMaterial() const;

    // Whether an init with these material arguments would leave the
    // material as it is.
    bool hasMaterial(uint32_t textureName, const GLProgramState* programState, const BlendFunc& blend) const {
        return textureID_ == textureName && programState_ == programState && blend_ == blend;
    }

    uint32_t getTextureID() const { return textureID_; }
    GLProgramState* getGLProgramState() const { return programState_; }
    const BlendFunc& getBlendType() const { return blend_; }
    const ColorTexQuad* getQuads() const { return quads_; }
    ssize_t getQuadCount() const { return quadCount_; }
    const Mat4& getModelView() const { return *modelView_; }

    // XXH32 (seed 0) of the program name, texture name and blend factors, as
    // four 32-bit integers in that order.
    static uint32_t hashMaterial(uint32_t programName, uint32_t textureName, const BlendFunc& blend);

protected:
    void computeMaterialID();
    void setMaterial(uint32_t textureName, GLProgramState* programState, const BlendFunc& blend) {
        if (textureID_ != textureName || blend_ != blend || programState_ != programState) {
            textureID_ = textureName;
            blend_ = blend;
            programState_ = programState;
            computeMaterialID();
        }
    }

    // Batching a single quad in view space reads none of these (the head
    // is RenderCommand's); ownModelView_ last, read only for a command that
    // keeps its own copy.
    uint32_t textureID_ = 0;
    GLProgramState* programState_ = nullptr; // not retained
    BlendFunc blend_ = BlendFunc::OFF;
    const Mat4* modelView_ = &ownModelView_; // ownModelView_ or the caller's
    const ColorTexQuad* quads_ = nullptr;    // not owned
    ssize_t quadCount_ = 0;
    Mat4 ownModelView_;
};

} // namespace ember
