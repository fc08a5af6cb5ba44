#pragma once

struct SDL_SysWMmsg;
struct SDL_Window;

namespace host {

struct SdlLibrary;

// The X connection a window lives on, watched by the program's own Xlib
// handlers in place of Xlib's defaults, which end the process with status 1
// at the first error. The window's DestroyNotify (another client destroyed
// it), or an error about the window, marks it destroyed, so that it closes as
// when the user closes it; other errors go to the handler that was there
// before. A lost connection runs the action set with
// setXConnectionLostAction. Main thread only.

// Installs the handlers, once, through the Xlib that SDL loaded, has SDL
// pass on the X events it reads (SDL_SYSWMEVENT), and watches `window` from
// now on. False when the window is not on X11 or Xlib is not in the process.
bool watchXWindow(const SdlLibrary& sdl, SDL_Window* window);

// Given each SDL_SYSWMEVENT's message: the watched window's DestroyNotify
// marks it destroyed at once, without waiting for a request about it to
// fail.
void noteXEvent(const SDL_SysWMmsg* message);

// True once the watched window is known to no longer exist.
bool xWindowDestroyed();

// Whether an X error with `errorCode` about `resource` says that `window`
// no longer exists: the core BadWindow or BadDrawable about it, or any of the
// GLX extension's own errors about it, whose numbers start at `glxFirstError`
// (-1: the server has no GLX). The window is its own GLX drawable (SDL makes
// the X window current); GLX's errors about the current window or drawable
// may name no resource at all, and the current one is always the window.
bool xErrorSaysWindowGone(int errorCode, unsigned long resource, unsigned long window, int glxFirstError);

// Run from Xlib's I/O error handler when the connection to the X server is
// lost. Nothing that talks to X may run there, and Xlib ends the process with
// status 1 if the action returns.
using XConnectionLostAction = void (*)();
void setXConnectionLostAction(XConnectionLostAction action);

} // namespace host
