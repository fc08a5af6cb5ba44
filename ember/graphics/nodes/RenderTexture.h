#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/GroupCommand.h"
#include "ember/graphics/textures/Texture2D.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ember {

class Image;
class Sprite;

// A node that draws part of the scene graph into a texture of its own
// (through a framebuffer object) and shows that texture with a sprite child,
// flipped so the picture stands upright.
//
// Whatever is visited between begin() and end() goes into a render queue of
// its own, drawn where begin() placed it in the frame's order; the GL work
// (binding the framebuffer, the viewport, clearing) happens when the renderer
// reaches those commands. Sizes are in points unless named otherwise.
class RenderTexture : public Node {
public:
    // GL_DEPTH24_STENCIL8_OES and GL_DEPTH_COMPONENT16, for the depth-stencil
    // format; 0 means no depth or stencil buffer.
    static constexpr uint32_t DEPTH24_STENCIL8 = 0x88F0;
    static constexpr uint32_t DEPTH_COMPONENT16 = 0x81A5;

    // Autoreleased; null on failure (see initWithWidthAndHeight).
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format,
                                 uint32_t depthStencilFormat);
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format);
    // RGBA8888 without depth.
    static RenderTexture* create(int width, int height);

    ~RenderTexture() override;

    // False, with nothing left behind, for a size that is not positive, a
    // pixel size above the GPU's texture limit (or before the limit is
    // known), a format the GPU cannot render to, or a framebuffer GL does not
    // accept as complete.
    virtual bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                        uint32_t depthStencilFormat = 0);

    // Call while the scene graph is visited (or before a render of the
    // director's renderer). Each begin needs its end; a begin (or a clear)
    // while begun, and an end while not, are refused with a log line.
    virtual void begin();
    // Clears colour only.
    virtual void beginWithClear(float r, float g, float b, float a);
    // Colour and depth.
    virtual void beginWithClear(float r, float g, float b, float a, float depth);
    // Colour, depth and stencil.
    virtual void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    // flags: GL clear bits.
    virtual void beginWithClear(float r, float g, float b, float a, float depth, int stencil, uint32_t flags);
    virtual void end();
    // begin, clear to the colour, end.
    void clear(float r, float g, float b, float a);
    // Through a command, like the other clears.
    virtual void clearDepth(float depth);
    // At once, not through a command: the stencil buffer of this texture's
    // framebuffer must be bound by the caller.
    virtual void clearStencil(int stencil);

    // The visiting camera decides for the whole node.
    bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) override;
    // Only the sprite is visited; other children are drawn by draw() when
    // auto draw is set.
    void visitContents(Renderer* renderer, uint32_t flags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The pixels drawn so far, read at once, top row first, RGBA8888 with
    // the alpha as drawn; autoreleased, null on failure.
    Image* newImage();
    // Queues a command that, when the renderer reaches it, writes the pixels
    // as a PNG file at path (atomically) and then calls callback with this
    // node and the path. False when nothing can be queued (no framebuffer,
    // empty path). Write failures are logged.
    bool saveToFile(const std::string& path,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);
    // What the last save-to-file command achieved.
    bool lastSaveSucceeded() const { return lastSaveSucceeded_; }

    Sprite* getSprite() const { return sprite_; }
    // Replaces the sprite (retained; the old one leaves the children).
    void setSprite(Sprite* sprite);

    // false: begin fits the projection to the texture.
    bool isKeepMatrix() const { return keepMatrix_; }
    void setKeepMatrix(bool keepMatrix) { keepMatrix_ = keepMatrix; }
    // With auto draw set, draw() renders the other children into the texture.
    bool isAutoDraw() const { return autoDraw_; }
    void setAutoDraw(bool autoDraw) { autoDraw_ = autoDraw; }

    uint32_t getClearFlags() const { return clearFlags_; }
    void setClearFlags(uint32_t flags) { clearFlags_ = flags; }
    const Color4F& getClearColor() const { return clearColor_; }
    void setClearColor(const Color4F& color) { clearColor_ = color; }
    float getClearDepth() const { return clearDepth_; }
    void setClearDepth(float depth) { clearDepth_ = depth; }
    int getClearStencil() const { return clearStencil_; }
    void setClearStencil(int stencil) { clearStencil_ = stencil; }

    // In pixels: (0, 0, width x scale, height x scale).
    const Rect& getFullViewport() const { return fullViewport_; }
    uint32_t getFramebufferName() const { return framebuffer_; }
    uint32_t getDepthRenderbufferName() const { return depthRenderBuffer_; }
    Texture2D::PixelFormat getPixelFormat() const { return pixelFormat_; }

protected:
    RenderTexture();

    void releaseGL();
    // The passes run by the renderer.
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile(const std::string& path);
    // The projection of begin: the director's, fitted to the texture.
    void applyTextureProjection();
    // True, with a log line naming what, while a begin awaits its end.
    bool refuseWhileBegun(const char* what) const;

    bool keepMatrix_ = false;
    Rect rtTextureRect_;
    Rect fullRect_;
    Rect fullViewport_;
    uint32_t framebuffer_ = 0;
    uint32_t depthRenderBuffer_ = 0;
    int32_t oldFramebuffer_ = 0;
    int32_t oldViewport_[4] = {};
    Texture2D* texture_ = nullptr;     // owned through the sprite
    Texture2D* textureCopy_ = nullptr; // owned; only with the QCOM extension
    Texture2D::PixelFormat pixelFormat_ = Texture2D::PixelFormat::RGBA8888;
    uint32_t clearFlags_ = 0;
    Color4F clearColor_{0.0f, 0.0f, 0.0f, 0.0f};
    float clearDepth_ = 0.0f;
    int clearStencil_ = 0;
    bool autoDraw_ = false;
    bool begun_ = false;
    Sprite* sprite_ = nullptr; // retained, also a child
    GroupCommand groupCommand_;
    CustomCommand beginWithClearCommand_;
    CustomCommand clearDepthCommand_;
    CustomCommand clearCommand_;
    CustomCommand beginCommand_;
    CustomCommand endCommand_;
    CustomCommand saveToFileCommand_;
    std::function<void(RenderTexture*, const std::string&)> saveFileCallback_;
    std::string savePath_;
    bool lastSaveSucceeded_ = false;
    Mat4 oldTransformMatrix_;
    Mat4 oldProjectionMatrix_;
    Mat4 transformMatrix_;
    Mat4 projectionMatrix_;
};

} // namespace ember
