#include "host/app/GLSurface.h"

#include "host/app/SdlLibrary.h"
#include "host/text/PrintableLine.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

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

// Why no window can be opened on a display, or "".
std::string displayProblem() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return "";
    if (!x11 || !*x11) return "DISPLAY is not set";
    if (!xServerAnswers())
        return "the X server that DISPLAY=" + printableLine(x11) + " names does not answer";
    return "";
}

// SDL takes its offscreen video driver when it reaches no display (a
// WAYLAND_DISPLAY naming no compositor, with no X server), and either driver
// that shows nothing when SDL_VIDEODRIVER names it: a window there would
// never be seen. Why, or "". Otherwise SDL's video stays up for the window.
std::string sdlDisplayProblem(const SdlLibrary& sdl) {
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) return ""; // the window's own start says why
    const char* current = sdl.GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    if (driver != "offscreen" && driver != "dummy") return "";
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return "SDL's video driver is " + driver + ", which shows no window";
}

} // namespace

bool displayAvailable() {
    return displayProblem().empty();
}

std::unique_ptr<GLSurface> createGLSurface(bool headless, int width, int height, std::string* error,
                                           std::string* fallbackReason) {
    std::string fallback;
    if (!headless) {
        // Without the window library there is no window to open either.
        std::string why = displayProblem();
        if (!why.empty()) {
            fallback = "no display found (" + why + ")";
        } else if (const SdlLibrary* sdl = loadSdl(&why); !sdl) {
            fallback = "no window library (" + why + ")";
        } else if (why = sdlDisplayProblem(*sdl); !why.empty()) {
            fallback = "no display found (" + why + ")";
        }
    }
    if (fallbackReason) *fallbackReason = fallback;
    return headless || !fallback.empty() ? createHeadlessGLSurface(width, height, error)
                                         : createWindowGLSurface(width, height, error);
}

} // namespace host
