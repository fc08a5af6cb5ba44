#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/math/Geometry.h"
#include "host/app/Touches.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {
class GLSurface;
}

namespace ember {

class EMES2Renderer;
class GLView;

// The platform view that carries the GL drawing: it owns the framebuffer the
// engine draws into, presents it through the surface, and hands the
// platform's touches to the director's GL view. Frame and bounds are in
// points; the surface is bounds x content scale pixels.
class EMEAGLView : public Ref, public host::TouchReceiver {
public:
    static constexpr const char* kColorFormatRGB565 = "EAGLColorFormat565";
    static constexpr const char* kColorFormatRGBA8 = "EAGLColorFormatRGBA8";
    // Touches are handed on in groups of at most this many.
    static constexpr int kMaxTouchesPerCall = 10;

    enum class TouchPhase { Began, Moved, Ended, Cancelled };

    // Autoreleased; null when the renderer cannot be made. preserveBackbuffer,
    // shareGroup and multisampling are not offered by this surface.
    static EMEAGLView* create(const Rect& frame, const std::string& pixelFormat, uint32_t depthFormat,
                              host::GLSurface* surface);
    ~EMEAGLView() override;

    // "EAGLColorFormat565" gives GL_RGB565, anything else GL_RGBA8_OES.
    static uint32_t convertPixelFormat(const std::string& pixelFormat);

    // Surface size in pixels: (int)((int)bounds x content scale).
    int getWidth() const;
    int getHeight() const;
    const Rect& getBounds() const { return bounds_; }
    const Size& getSurfaceSize() const { return size_; }
    float getContentScaleFactor() const { return contentScale_; }
    void setContentScaleFactor(float scale);
    const std::string& getPixelFormat() const { return pixelFormat_; }
    uint32_t getDepthFormat() const { return depthFormat_; }
    EMES2Renderer* getRenderer() const { return renderer_; }
    host::GLSurface* getContext() const { return surface_; }

    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }

    // The window gave the view a new frame (points). A new surface size
    // asks for a layout; a side of 0 or less is ignored.
    void setFrame(const Rect& frame);

    // Resizes the framebuffer to the surface size; when that size is new, the
    // director's GL view follows it (frame, design fit, viewport). Then draws
    // one frame.
    void layoutSubviews();
    // Asks the run loop for a layout pass before its next display links.
    void setNeedsLayout();
    // Runs the pending layout pass now, if there is one.
    void layoutIfNeeded();
    // Presents the frame; the depth contents are dropped where supported.
    void swapBuffers();
    bool makeContextCurrent();

    // Detaches the view from the screen: no more touches reach it.
    void removeFromSuperview();
    bool isInWindow() const { return inWindow_; }
    void setInWindow(bool inWindow) { inWindow_ = inWindow; }

    // Keyboard focus. The view takes text only while it is first responder;
    // until asked it leaves the keyboard to text fields.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder_; }

    // Typed text goes to the text-input dispatcher as UTF-8 bytes.
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    // Composition in progress: kept until unmarked, then inserted as typed.
    void setMarkedText(const std::string& text);
    void unmarkText();
    const std::string& getMarkedText() const { return markedText_; }

    // The last presented frame, RGBA8 rows top-down; empty on failure.
    std::vector<uint8_t> readPixels() const;

    void touchesBegan(const host::Touch* touches, int count) override;
    void touchesMoved(const host::Touch* touches, int count) override;
    void touchesEnded(const host::Touch* touches, int count) override;
    void touchesCancelled(const host::Touch* touches, int count) override;

    // Hands count touches to the GL view, positions times scale, in groups of
    // kMaxTouchesPerCall so the fixed arrays are never overrun.
    static void forwardTouches(GLView* view, TouchPhase phase, const host::Touch* touches, int count,
                               float scale);

private:
    EMEAGLView() = default;
    bool init(const Rect& frame, const std::string& pixelFormat, uint32_t depthFormat,
              host::GLSurface* surface);
    void forward(TouchPhase phase, const host::Touch* touches, int count);

    EMES2Renderer* renderer_ = nullptr; // owned
    host::GLSurface* surface_ = nullptr;
    std::string pixelFormat_;
    uint32_t depthFormat_ = 0;
    Rect bounds_;
    Size size_;
    float contentScale_ = 1.0f;
    bool discardFramebufferSupported_ = false;
    bool multipleTouchEnabled_ = true;
    bool inWindow_ = false;
    bool layoutPending_ = false;
    bool useUITextField_ = true;
    bool firstResponder_ = false;
    std::string markedText_;
};

} // namespace ember
