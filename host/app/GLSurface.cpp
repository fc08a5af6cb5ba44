#include "host/app/GLSurface.h"

#include <cstdlib>

namespace host {

bool displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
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
