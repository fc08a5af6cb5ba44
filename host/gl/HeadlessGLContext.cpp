/*
 * Builds an OpenGL ES 2 context on an offscreen pbuffer of Mesa's surfaceless EGL platform. create
 * checks the size, allocates the object and calls open. open goes through display, initialisation,
 * API binding, config, pbuffer, context and making it current, and stores each handle as soon as
 * it exists. When open fails, the destructor therefore releases whatever was already made. open
 * returns a fixed message, and create turns it into the final text with eglFailure, which adds the
 * pending EGL error code.
 */
#include "host/gl/HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace host {

namespace {

// eglGetError reports the error of the most recent EGL call, so this must run straight after the
// failing step. When no error is pending, as after the missing-extension check, the message is
// returned as it is; otherwise the code is added as four hex digits.
std::string eglFailure(const char* what) {
    const EGLint code = eglGetError();
    if (code == EGL_SUCCESS) return what;
    char text[200];
    std::snprintf(text, sizeof(text), "%s (EGL error 0x%04X)", what, static_cast<unsigned>(code));
    return text;
}

} // namespace

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "headless GL: the pbuffer size must be positive";
        return nullptr;
    }
    // nothrow lets a failed allocation end in an error message instead of an exception.
    std::unique_ptr<HeadlessGLContext> context(new (std::nothrow) HeadlessGLContext());
    if (!context) {
        if (error) *error = "headless GL: out of memory";
        return nullptr;
    }
    // On failure the unique_ptr deletes the half-built object, and its destructor frees the
    // surface or context that open had already created.
    if (const char* failure = context->open(width, height)) {
        if (error) *error = eglFailure(failure);
        return nullptr;
    }
    return context;
}

const char* HeadlessGLContext::open(int width, int height) {
    // The client extensions say whether Mesa's surfaceless platform exists;
    // asking for it blindly would fail with a less useful error.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return "headless GL: EGL offers no surfaceless platform (is Mesa's EGL installed?)";

    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return "headless GL: no surfaceless EGL display";
    // Stored before eglInitialize, so the destructor also runs its cleanup when a later step
    // fails. Handles not yet created still hold their null defaults and are skipped.
    display_ = display;
    if (!eglInitialize(display, nullptr, nullptr)) return "headless GL: eglInitialize failed";
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return "headless GL: eglBindAPI(OpenGL ES) failed";

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only one config is asked for; a count below 1 means no config has all the listed attributes.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        return "headless GL: no RGBA8 pbuffer config with depth 24 and stencil 8 for OpenGL ES 2";

    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface_ == EGL_NO_SURFACE) return "headless GL: eglCreatePbufferSurface failed";

    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context_ == EGL_NO_CONTEXT) return "headless GL: eglCreateContext(OpenGL ES 2) failed";

    width_ = width;
    height_ = height;
    if (!eglMakeCurrent(display, surface_, surface_, context_)) return "headless GL: eglMakeCurrent failed";
    return nullptr;
}

// A display that is still null means open got no display, so there is nothing to release.
HeadlessGLContext::~HeadlessGLContext() {
    if (!display_) return;
    // The context is released from this thread first, before the context and surface are
    // destroyed.
    if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    // The display is shared by everything in the process that asked for the
    // same platform; terminating it would pull the rug from under them.
}

// Reuses the handles made by open, for example on another thread after releaseCurrent on the
// first.
bool HeadlessGLContext::makeCurrent(std::string* error) {
    if (eglMakeCurrent(display_, surface_, surface_, context_)) return true;
    if (error) *error = eglFailure("headless GL: eglMakeCurrent failed");
    return false;
}

void HeadlessGLContext::releaseCurrent() {
    if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HeadlessGLContext::isCurrent() const {
    // The EGL_NO_CONTEXT check keeps a context that was never created from matching a thread that
    // has no current context.
    return context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_;
}

void* HeadlessGLContext::getProcAddress(const char* name) {
    // A null name returns null without asking EGL.
    return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

} // namespace host
