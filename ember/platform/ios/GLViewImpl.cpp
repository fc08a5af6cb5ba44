/*
 * Chooses the surface formats for new platform views and wraps one platform view as the engine's
 * GL view. convertAttrs reads the engine's requested GL context attributes and may raise the two
 * static formats from their defaults. restoreSurfaceFormats, registered with the process state,
 * puts the defaults back on a reset. The remaining overrides forward to the platform view; while
 * none is attached they do nothing or return a default.
 */
#include "ember/platform/ios/GLViewImpl.h"

#include "ember/platform/ios/EMDirectorCaller.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMES2Renderer.h"
#include "host/app/ProcessState.h"

#include <new>

namespace ember {

std::string GLViewImpl::surfacePixelFormat = EMEAGLView::kColorFormatRGB565;
uint32_t GLViewImpl::surfaceDepthFormat = EMES2Renderer::kDepthComponent24;

namespace {
void restoreSurfaceFormats() {
    GLViewImpl::surfacePixelFormat = EMEAGLView::kColorFormatRGB565;
    GLViewImpl::surfaceDepthFormat = EMES2Renderer::kDepthComponent24;
}
} // namespace

void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    // Only ever raised in a process: what the first state holds comes back
    // with a reset of the process state alone.
    host::ProcessState::add("ember.GLViewImpl", restoreSurfaceFormats);
    // Only exact matches upgrade: 8/8/8/8 selects RGBA8, while 8/8/8/0 keeps the default colour
    // format.
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        surfacePixelFormat = EMEAGLView::kColorFormatRGBA8;
    // Depth 24 with stencil 8 selects the packed format; depth 24 with stencil 0 keeps the default
    // depth format.
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) surfaceDepthFormat = EMES2Renderer::kDepth24Stencil8;
}

GLViewImpl* GLViewImpl::createWithEAGLView(EMEAGLView* platformView) {
    if (!platformView) return nullptr;
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    if (!view) return nullptr;
    view->platformView_ = platformView;
    const float width = static_cast<float>(platformView->getWidth());
    const float height = static_cast<float>(platformView->getHeight());
    view->setFrameSize(width, height);
    // The caller retains the view to keep it past the current autorelease pool.
    view->autorelease();
    return view;
}

void GLViewImpl::end() {
    EMDirectorCaller::destroy();
    if (platformView_) platformView_->removeFromSuperview();
}

bool GLViewImpl::isOpenGLReady() {
    return platformView_ != nullptr;
}

void GLViewImpl::swapBuffers() {
    if (platformView_) platformView_->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (!platformView_) return;
    if (open) {
        platformView_->becomeFirstResponder();
    } else {
        platformView_->resignFirstResponder();
    }
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor) {
    scaleX_ = scaleFactor;
    scaleY_ = scaleFactor;
    if (platformView_) platformView_->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return platformView_ ? platformView_->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const {
    // Exact comparison: a scale of 1 or 3 reports false.
    return getContentScaleFactor() == 2.0f;
}

void* GLViewImpl::getEAGLView() const {
    return platformView_;
}

} // namespace ember
