// The least a program can do to show a first frame here: an EGL pbuffer of
// the game's size on Mesa's surfaceless platform, one clear, glFinish. The
// start-up benchmark measures it beside the game.

#include "FirstFrame.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>

// Brings up an OpenGL ES 2 context on Mesa's surfaceless EGL platform with no window, renders one
// cleared frame into a 960x540 pbuffer and waits for it, then hands over to firstframe::report.
// Each EGL step must succeed before the next one is attempted. Any failure ends the process with
// status 1, and only a failure to get or initialise the display prints a message.
int main() {
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
        !eglBindAPI(EGL_OPENGL_ES_API)) {
        std::fprintf(stderr, "minimal_egl: no surfaceless EGL display\n");
        return 1;
    }
    // The configuration the game asks for.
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
    // Only one config is asked for; eglChooseConfig can succeed yet match none, leaving count at
    // zero, so count is checked as well as the return value.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) return 1;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 960, EGL_HEIGHT, 540, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    // Both the surface and the context are created before either is checked, so a failure of
    // either one, or of making them current, ends here.
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context))
        return 1;
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // glFinish blocks until the clear has really executed, so the report comes after a finished
    // frame, not a merely queued one.
    glFinish();
    firstframe::report();
    return 0;
}
