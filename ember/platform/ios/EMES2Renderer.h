#pragma once

#include <cstdint>

namespace host {
class GLSurface;
}

namespace ember {

// The framebuffer the engine draws into, with its colour and depth
// renderbuffers. The GL context belongs to the surface; it must be current
// whenever the renderer is made, resized or destroyed.
class EMES2Renderer {
public:
    static constexpr uint32_t kDepth24Stencil8 = 0x88F0; // GL_DEPTH24_STENCIL8_OES
    static constexpr uint32_t kDepthComponent24 = 0x81A5;

    // Null when the context cannot be made current or a buffer cannot be made.
    // depthFormat 0 means no depth buffer. Multisampling is not offered.
    static EMES2Renderer* create(uint32_t depthFormat, uint32_t pixelFormat, host::GLSurface* surface);
    ~EMES2Renderer();
    EMES2Renderer(const EMES2Renderer&) = delete;
    EMES2Renderer& operator=(const EMES2Renderer&) = delete;

    // Gives the colour (and depth) buffers storage of widthPx x heightPx;
    // answers whether the framebuffer is complete.
    bool resizeFromLayer(int widthPx, int heightPx);

    int getBackingWidth() const { return backingWidth_; }
    int getBackingHeight() const { return backingHeight_; }
    uint32_t getDefaultFramebuffer() const { return defaultFramebuffer_; }
    uint32_t getColorRenderbuffer() const { return colorRenderbuffer_; }
    uint32_t getDepthFormat() const { return depthFormat_; }
    host::GLSurface* getContext() const { return surface_; }

    // Whether the depth contents may be thrown away after presenting: only
    // when the extension is advertised and its entry point resolves.
    bool isDiscardFramebufferSupported() const { return discard_ != nullptr; }
    static bool discardSupported(const char* extensions, const void* entryPoint);
    // Drops the depth attachment's contents (a hint; nothing when unsupported).
    void discardDepth();

    // The colour as width x height RGBA8 pixels, rows top-down.
    bool readPixels(uint8_t* out) const;

private:
    EMES2Renderer() = default;
    bool init(uint32_t depthFormat, uint32_t pixelFormat, host::GLSurface* surface);

    using DiscardFn = void (*)(uint32_t, int32_t, const uint32_t*);

    host::GLSurface* surface_ = nullptr;
    DiscardFn discard_ = nullptr;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    uint32_t depthFormat_ = 0;
    uint32_t pixelFormat_ = 0;
    uint32_t defaultFramebuffer_ = 0;
    uint32_t colorRenderbuffer_ = 0;
    uint32_t depthBuffer_ = 0;
};

} // namespace ember
