// Opens a window on DISPLAY, then, as another client of the same X server,
// unmaps it and destroys it, and prints whether the window is still open
// after each. Each step ends with a round trip on both connections, so what
// a poll reads does not depend on timing.

#include "host/app/GLSurface.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main() {
    std::string error;
    std::unique_ptr<host::GLSurface> surface = host::createWindowGLSurface(320, 200, &error);
    if (!surface) {
        std::fprintf(stderr, "probe: no window: %s\n", error.c_str());
        return 1;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    Display* other = XOpenDisplay(nullptr);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !other) {
        std::fprintf(stderr, "probe: the window is not on X11\n");
        return 1;
    }
    Display* own = info.info.x11.display;
    const Window id = info.info.x11.window;
    std::vector<host::InputEvent> events;

    // Unmapped first, and the unmap read: SDL answers it with a request about
    // the window, which then succeeds. Destroyed after, the window gets no
    // request that fails: only its DestroyNotify tells.
    XUnmapWindow(other, id);
    XSync(other, False);
    XSync(own, False);
    const bool openAfterUnmap = surface->pollEvents(events);
    XSync(own, False);
    XDestroyWindow(other, id);
    XSync(other, False);
    XSync(own, False);
    const bool openAfterDestroy = surface->pollEvents(events);

    std::printf("after the unmap: %s\nafter the destroy: %s\n", openAfterUnmap ? "open" : "closed",
                openAfterDestroy ? "open" : "closed");
    XCloseDisplay(other);
    return 0;
}
