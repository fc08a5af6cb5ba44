#include "host/app/GLSurface.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace host {

namespace {

// DISPLAY may name a server that is not there; SDL would then quietly pick its
// invisible offscreen driver.
bool xServerAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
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
    if (fellBackToHeadless) *fellBackToHeadless = false;
    if (!headless && !displayAvailable()) {
        headless = true;
        if (fellBackToHeadless) *fellBackToHeadless = true;
    }
    return headless ? createHeadlessGLSurface(width, height, error)
                    : createWindowGLSurface(width, height, error);
}

} // namespace host
