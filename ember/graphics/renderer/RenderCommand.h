#pragma once

#include <cstdint>

namespace ember {

class Mat4;

// A record that a drawable node fills during the visit and hands to the
// renderer. Commands are members of their nodes and are reused every frame;
// the renderer only keeps pointers to them until the end of the next render.
// The renderer dispatches on the kind, not on virtual calls.
class RenderCommand {
public:
    enum class Kind : int32_t {
        UNKNOWN = 0,
        QUAD = 1,
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
        PRIMITIVE = 6,
        TRIANGLES = 7,
    };

    // Bit of the visit flags asking for the command to be drawn as 3D.
    static constexpr uint32_t FLAG_RENDER_AS_3D = 8;

    RenderCommand() = default;
    virtual ~RenderCommand();

    // Stores the global order and the 3D state from the visit flags. A 3D
    // command takes its depth from the visiting camera; with no camera
    // visiting the depth keeps its previous value.
    void init(float globalOrder, const Mat4& modelView, uint32_t flags) {
        globalOrder_ = globalOrder;
        if (flags & FLAG_RENDER_AS_3D) {
            init3D(modelView);
        } else {
            is3D_ = false;
            depth_ = 0.0f;
        }
    }

    Kind getKind() const { return kind_; }
    float getGlobalOrder() const { return globalOrder_; }
    bool isTransparent() const { return transparent_; }
    void setTransparent(bool transparent) { transparent_ = transparent; }
    // A command that skips batching is never merged with its neighbours.
    bool isSkipBatching() const { return skipBatching_; }
    void setSkipBatching(bool skip) {
        skipBatching_ = skip;
        setShape(shape_);
    }
    // A quad command of one quad that may be merged (SINGLE_QUAD), which
    // the renderer may also find in view space (SINGLE_QUAD_IN_VIEW); 0 for
    // anything else.
    enum : uint8_t { SINGLE_QUAD = 1, SINGLE_QUAD_IN_VIEW = 2 };
    uint8_t getSingleQuad() const { return singleQuad_; }
    // Commands of one material id may be drawn together; 0 for a command
    // that is never merged.
    uint32_t getMaterialID() const { return materialID_; }
    bool is3D() const { return is3D_; }
    void set3D(bool is3D) { is3D_ = is3D; }
    // Distance along the visiting camera's view axis; sorts 3D transparent
    // commands.
    float getDepth() const { return depth_; }
    // Distance in front of a camera whose view matrix is view of the origin
    // of a node whose model-view matrix is modelView; larger is further away.
    static float depthInView(const Mat4& view, const Mat4& modelView);
    // The view of the camera whose pass is open (Renderer::openCameraPass);
    // null outside passes.
    static const Mat4* getCameraPassView();

protected:
    friend class Renderer;

    explicit RenderCommand(Kind kind) : kind_(kind) {}

    static void setCameraPassView(const Mat4* view);

    void init3D(const Mat4& modelView);
    // What the command is, for getSingleQuad, whatever skipBatching says.
    void setShape(uint8_t shape) {
        shape_ = shape;
        singleQuad_ = skipBatching_ ? 0 : shape;
    }

    // All that batching reads of a command is here, in its first 16 bytes
    // with the vtable pointer: its shape, and its material id, which the
    // kinds that batch compute (0: never merged).
    uint8_t singleQuad_ = 0;
    bool transparent_ = true;
    bool skipBatching_ = false;
    bool is3D_ = false;
    uint32_t materialID_ = 0;
    Kind kind_ = Kind::UNKNOWN;
    float globalOrder_ = 0.0f;
    float depth_ = 0.0f;
    uint8_t shape_ = 0;
};

} // namespace ember
