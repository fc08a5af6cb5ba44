#include "host/app/GLSurface.h"

#include "host/app/SdlLibrary.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// DISPLAY may name a server that is not there; SDL would then quietly pick its
// invisible offscreen driver. Xlib is opened here, not linked: a headless
// start never maps it.
bool xServerAnswers() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib) return false;
    auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    Display* display = openDisplay && closeDisplay ? openDisplay(nullptr) : nullptr;
    if (display) closeDisplay(display);
    // Left open: Xlib registers handlers that must not outlive its code.
    return display != nullptr;
}

} // namespace

bool displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return true;
    return x11 && *x11 && xServerAnswers();
}

std::unique_ptr<GLSurface> createGLSurface(bool headless, int width, int height, std::string* error,
                                           bool* fellBackToHeadless) {
    bool fellBack = false;
    if (!headless) {
        // Without the window library there is no window to open either.
        std::string why;
        if (!displayAvailable()) {
            fellBack = true;
        } else if (!loadSdl(&why)) {
            std::fprintf(stderr, "host: no window: %s\n", why.c_str());
            fellBack = true;
        }
    }
    if (fellBackToHeadless) *fellBackToHeadless = fellBack;
    return headless || fellBack ? createHeadlessGLSurface(width, height, error)
                    : createWindowGLSurface(width, height, error);
}

} // namespace host
