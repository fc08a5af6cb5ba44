#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

namespace ember::test {

// A GL ES 2 context on a small pbuffer of Mesa's surfaceless platform, current
// on this thread for the object's lifetime. Tests skip when it cannot be made.
class HeadlessGLContext {
public:
    HeadlessGLContext() {
        const char* failure = make();
        if (failure) error_ = failure;
        current_ = failure == nullptr;
    }

    ~HeadlessGLContext() {
        if (display_ == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    }

    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool isCurrent() const { return current_; }
    const std::string& error() const { return error_; }

private:
    // Null on success, else what failed.
    const char* make() {
        display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) return "no surfaceless EGL display";
        if (!eglInitialize(display_, nullptr, nullptr)) return "eglInitialize failed";
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return "eglBindAPI failed";

        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1) {
            return "no pbuffer config for GL ES 2";
        }
        const EGLint surfaceAttribs[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, surfaceAttribs);
        if (surface_ == EGL_NO_SURFACE) return "eglCreatePbufferSurface failed";
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) return "eglCreateContext failed";
        if (!eglMakeCurrent(display_, surface_, surface_, context_)) return "eglMakeCurrent failed";
        return nullptr;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool current_ = false;
    std::string error_;
};

} // namespace ember::test
