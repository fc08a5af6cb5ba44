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

// GLX's own errors, offsets from the extension's first error number
// (GLXBadContext 0 to GLXBadProfileARB 13).
constexpr int kGlxErrorCount = 14;
constexpr int kGlxBadCurrentWindow = 5;
constexpr int kGlxBadCurrentDrawable = 11;

bool installed = false;
ErrorHandler previousErrorHandler = nullptr;
IOErrorHandler previousIOErrorHandler = nullptr;
XID watchedWindow = 0;
int watchedGlxFirstError = -1; // on the watched window's server
bool destroyed = false;
XConnectionLostAction lostAction = nullptr;

// Only flags are set here: an error handler must not make X requests.
int handleError(Display* display, XErrorEvent* event) {
    if (xErrorSaysWindowGone(event->error_code, event->resourceid, watchedWindow, watchedGlxFirstError)) {
        destroyed = true;
        return 0;
    }
    // GL keeps drawing to the window until the loop sees the flag; those
    // requests fail too, whatever error they get.
    if (destroyed && watchedWindow != 0 && event->resourceid == watchedWindow) return 0;
    return previousErrorHandler ? previousErrorHandler(display, event) : 0;
}

// The number GLX's errors start at on this server; -1 without GLX.
int queryGlxFirstError(void* xlib, Display* display) {
    auto queryExtension = reinterpret_cast<decltype(&XQueryExtension)>(dlsym(xlib, "XQueryExtension"));
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!queryExtension || !queryExtension(display, "GLX", &opcode, &firstEvent, &firstError)) return -1;
    return firstError;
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
    // The library SDL opened: its handlers are process-wide. Kept open, as
    // the handlers are its code's to call.
    static void* xlib = nullptr;
    if (!xlib) xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!xlib) return false;
    if (!installed) {
        auto setErrorHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
        auto setIOErrorHandler =
            reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
        if (!setErrorHandler || !setIOErrorHandler) return false;
        // SDL's own handler, installed when its video started, stays behind ours.
        previousErrorHandler = setErrorHandler(handleError);
        previousIOErrorHandler = setIOErrorHandler(handleIOError);
        installed = true;
    }
    // Asked here, not in the handler, which must not make requests.
    watchedGlxFirstError = queryGlxFirstError(xlib, info.info.x11.display);
    watchedWindow = info.info.x11.window;
    destroyed = false;
    // SDL ignores a DestroyNotify, but passes each X event on when asked.
    sdl.EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void noteXEvent(const SDL_SysWMmsg* message) {
    if (!message || message->subsystem != SDL_SYSWM_X11 || watchedWindow == 0) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == watchedWindow) destroyed = true;
}

bool xErrorSaysWindowGone(int errorCode, unsigned long resource, unsigned long window, int glxFirstError) {
    if (window == 0) return false;
    const bool glx =
        glxFirstError >= 0 && errorCode >= glxFirstError && errorCode < glxFirstError + kGlxErrorCount;
    if (glx && resource == 0)
        return errorCode - glxFirstError == kGlxBadCurrentWindow ||
               errorCode - glxFirstError == kGlxBadCurrentDrawable;
    if (resource != window) return false;
    return glx || errorCode == BadWindow || errorCode == BadDrawable;
}

bool xWindowDestroyed() {
    return destroyed;
}

void setXConnectionLostAction(XConnectionLostAction action) {
    lostAction = action;
}

} // namespace host
