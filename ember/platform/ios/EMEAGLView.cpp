/*
 * Carries the GL drawing. init builds an EMES2Renderer on the given surface. setFrame and
 * setNeedsLayout schedule a layout pass on the main run loop, and layoutSubviews resizes the
 * framebuffer, makes the director's GL view follow the new pixel size and draws one frame.
 * swapBuffers presents the renderer's framebuffer through the surface. Touches go to the
 * director's GL view and text input to the IMEDispatcher; inWindow_ gates touch forwarding and
 * layout.
 */
#include "ember/platform/ios/EMEAGLView.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/events/IMEDispatcher.h"
#include "ember/graphics/view/GLView.h"
#include "ember/platform/ios/EMES2Renderer.h"
#include "host/app/GLSurface.h"
#include "host/app/RunLoop.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace ember {

namespace {
constexpr uint32_t kGLRGB565 = 0x8D62;
constexpr uint32_t kGLRGBA8 = 0x8058;
} // namespace

EMEAGLView* EMEAGLView::create(const Rect& frame, const std::string& pixelFormat, uint32_t depthFormat,
                               host::GLSurface* surface) {
    return initAndAutorelease(new (std::nothrow) EMEAGLView(), &EMEAGLView::init, frame, pixelFormat,
                              depthFormat, surface);
}

bool EMEAGLView::init(const Rect& frame, const std::string& pixelFormat, uint32_t depthFormat,
                      host::GLSurface* surface) {
    // Only the frame's size is kept; the origin is reset to zero.
    bounds_ = Rect(0, 0, frame.size.width, frame.size.height);
    pixelFormat_ = pixelFormat;
    depthFormat_ = depthFormat;
    surface_ = surface;
    renderer_ = EMES2Renderer::create(depthFormat, convertPixelFormat(pixelFormat), surface);
    if (!renderer_) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    // Cached once, so swapBuffers need not ask the renderer on every frame.
    discardFramebufferSupported_ = renderer_->isDiscardFramebufferSupported();
    return true;
}

EMEAGLView::~EMEAGLView() {
    delete renderer_;
}

uint32_t EMEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == kColorFormatRGB565 ? kGLRGB565 : kGLRGBA8;
}

int EMEAGLView::getWidth() const {
    // The bounds are truncated before scaling and the product is truncated again: 320.7 points at
    // scale 2 give 640 pixels.
    return static_cast<int>(static_cast<int>(bounds_.size.width) * contentScale_);
}

int EMEAGLView::getHeight() const {
    return static_cast<int>(static_cast<int>(bounds_.size.height) * contentScale_);
}

void EMEAGLView::setContentScaleFactor(float scale) {
    // Zero, negative and NaN scales are ignored, since the comparison fails for all of them.
    if (scale > 0.0f) contentScale_ = scale;
}

void EMEAGLView::setFrame(const Rect& frame) {
    if (!(frame.size.width > 0 && frame.size.height > 0)) return;
    // The pixel size before the change; a new frame that rounds to the same pixels asks for no
    // layout.
    const int width = getWidth();
    const int height = getHeight();
    bounds_ = Rect(0, 0, frame.size.width, frame.size.height);
    if (getWidth() != width || getHeight() != height) setNeedsLayout();
}

void EMEAGLView::layoutSubviews() {
    // With no current context, nothing is resized or drawn.
    if (!makeContextCurrent()) return;
    renderer_->resizeFromLayer(getWidth(), getHeight());
    // size_ takes the size GL actually allocated, as read back by the renderer, not the requested
    // size.
    size_ = Size(static_cast<float>(renderer_->getBackingWidth()),
                 static_cast<float>(renderer_->getBackingHeight()));
    // Touches arrive in surface pixels and the frame is drawn at this size:
    // the engine's view must map and draw through the same frame.
    Director* director = Director::getInstance();
    GLView* glView = director->getOpenGLView();
    // Only the GL view that owns this view is resized, and only when its frame differs.
    if (glView && glView->getEAGLView() == this && glView->getFrameSize() != size_)
        glView->resizeFrame(size_.width, size_.height);
    director->drawScene();
}

void EMEAGLView::setNeedsLayout() {
    // Requests made while a pass is pending are folded into that pass.
    if (layoutPending_) return;
    layoutPending_ = true;
    // The view stays alive until its layout pass has run, or until the run
    // loop drops the pass unrun.
    retain();
    // This deleter releases the extra reference when the closure and all its copies are gone,
    // whether or not the pass ran.
    std::shared_ptr<EMEAGLView> hold(this, [](EMEAGLView* view) { view->release(); });
    host::RunLoop::main().setNeedsLayout([hold] { hold->layoutIfNeeded(); });
}

void EMEAGLView::layoutIfNeeded() {
    if (!layoutPending_) return;
    // The flag is cleared even when the view is out of the window, so that pass is dropped and a
    // later setNeedsLayout can schedule another.
    layoutPending_ = false;
    if (inWindow_) layoutSubviews();
}

void EMEAGLView::swapBuffers() {
    // The depth contents are discarded before presenting; colour is left for the surface.
    if (discardFramebufferSupported_) renderer_->discardDepth();
    surface_->present(renderer_->getDefaultFramebuffer(), renderer_->getBackingWidth(),
                      renderer_->getBackingHeight());
}

bool EMEAGLView::makeContextCurrent() {
    return surface_ && surface_->makeCurrent();
}

void EMEAGLView::removeFromSuperview() {
    inWindow_ = false;
}

bool EMEAGLView::canBecomeFirstResponder() {
    // Asking also drops any composition in progress.
    markedText_.clear();
    return !useUITextField_;
}

bool EMEAGLView::becomeFirstResponder() {
    // Cleared first, so canBecomeFirstResponder answers true and this call always succeeds.
    useUITextField_ = false;
    firstResponder_ = canBecomeFirstResponder();
    return firstResponder_;
}

bool EMEAGLView::resignFirstResponder() {
    // Makes later canBecomeFirstResponder calls answer false until becomeFirstResponder is called
    // again.
    useUITextField_ = true;
    firstResponder_ = false;
    return true;
}

void EMEAGLView::insertText(const std::string& text) {
    markedText_.clear();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void EMEAGLView::deleteBackward() {
    markedText_.clear();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void EMEAGLView::setMarkedText(const std::string& text) {
    markedText_ = text;
}

void EMEAGLView::unmarkText() {
    // Moved to a local and cleared before dispatching, so markedText_ is already empty while the
    // dispatcher handles the insert.
    const std::string text = std::move(markedText_);
    markedText_.clear();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

std::vector<uint8_t> EMEAGLView::readPixels() const {
    // Sized in size_t so the product is not computed in int; a zero-sized backing gives an empty
    // vector and nothing is read.
    std::vector<uint8_t> pixels(static_cast<size_t>(renderer_->getBackingWidth()) *
                                static_cast<size_t>(renderer_->getBackingHeight()) * 4);
    if (pixels.empty() || !renderer_->readPixels(pixels.data())) pixels.clear();
    return pixels;
}

void EMEAGLView::forwardTouches(GLView* view, TouchPhase phase, const host::Touch* touches, int count,
                                float scale) {
    if (!view || !touches) return;
    // With 23 touches the GL view gets batches of 10, 10 and 3; a count of 0 or less sends
    // nothing.
    for (int start = 0; start < count; start += kMaxTouchesPerCall) {
        const int batch = std::min(kMaxTouchesPerCall, count - start);
        intptr_t ids[kMaxTouchesPerCall];
        float xs[kMaxTouchesPerCall];
        float ys[kMaxTouchesPerCall];
        for (int i = 0; i < batch; ++i) {
            const host::Touch& touch = touches[start + i];
            ids[i] = touch.id;
            // Positions are multiplied by the caller's factor; forward passes contentScale_, which
            // turns points into surface pixels.
            xs[i] = touch.x * scale;
            ys[i] = touch.y * scale;
        }
        switch (phase) {
        case TouchPhase::Began:
            view->handleTouchesBegin(batch, ids, xs, ys);
            break;
        case TouchPhase::Moved:
            view->handleTouchesMove(batch, ids, xs, ys);
            break;
        case TouchPhase::Ended:
            view->handleTouchesEnd(batch, ids, xs, ys);
            break;
        case TouchPhase::Cancelled:
            view->handleTouchesCancel(batch, ids, xs, ys);
            break;
        }
    }
}

void EMEAGLView::forward(TouchPhase phase, const host::Touch* touches, int count) {
    // Touches reaching a detached view are dropped.
    if (!inWindow_) return;
    forwardTouches(Director::getInstance()->getOpenGLView(), phase, touches, count, contentScale_);
}

void EMEAGLView::touchesBegan(const host::Touch* touches, int count) {
    forward(TouchPhase::Began, touches, count);
}
void EMEAGLView::touchesMoved(const host::Touch* touches, int count) {
    forward(TouchPhase::Moved, touches, count);
}
void EMEAGLView::touchesEnded(const host::Touch* touches, int count) {
    forward(TouchPhase::Ended, touches, count);
}
void EMEAGLView::touchesCancelled(const host::Touch* touches, int count) {
    forward(TouchPhase::Cancelled, touches, count);
}

} // namespace ember
