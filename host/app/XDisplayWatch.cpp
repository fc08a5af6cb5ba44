#include "host/app/XDisplayWatch.h"

#include "host/app/SdlLibrary.h"

// SDL declares the X11 members of its window information only where its own
// build configuration says X11; the structure's layout is the same either way.
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11 1
#endif
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace host {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);

bool installed = false;
ErrorHandler previousErrorHandler = nullptr;
IOErrorHandler previousIOErrorHandler = nullptr;
XID watchedWindow = 0;
bool destroyed = false;
XConnectionLostAction lostAction = nullptr;

// Only flags are set here: an error handler must not make X requests.
int handleError(Display* display, XErrorEvent* event) {
    if (watchedWindow != 0 && event->resourceid == watchedWindow) {
        // GL keeps drawing to the window until the loop sees the flag; those
        // requests fail too, with the core errors or GLX's own.
        if (event->error_code == BadWindow || event->error_code == BadDrawable) destroyed = true;
        if (destroyed) return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, event) : 0;
}

int handleIOError(Display* display) {
    if (lostAction) lostAction();
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

} // namespace

bool watchXWindow(const SdlLibrary& sdl, SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !sdl.GetWindowWMInfo || sdl.GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    if (!installed) {
        // The library SDL opened: its handlers are process-wide.
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!xlib) return false;
        auto setErrorHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
        auto setIOErrorHandler =
            reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
        // Kept open, as the handlers are its code's to call.
        if (!setErrorHandler || !setIOErrorHandler) return false;
        // SDL's own handler, installed when its video started, stays behind ours.
        previousErrorHandler = setErrorHandler(handleError);
        previousIOErrorHandler = setIOErrorHandler(handleIOError);
        installed = true;
    }
    watchedWindow = info.info.x11.window;
    destroyed = false;
    return true;
}

bool xWindowDestroyed() {
    return destroyed;
}

void setXConnectionLostAction(XConnectionLostAction action) {
    lostAction = action;
}

} // namespace host
