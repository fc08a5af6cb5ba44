#pragma once

// SDL2, opened when something first needs it (a window opens, game
// controllers start), so a headless start never maps it nor the display,
// sound and input libraries it pulls in. Main thread only.

#include <SDL.h>

#include <string>

struct SDL_SysWMinfo;

namespace host {

#define HOST_SDL_FUNCTIONS(F)                                                                                \
    F(CreateWindow)                                                                                          \
    F(DestroyWindow)                                                                                         \
    F(EventState)                                                                                            \
    F(GL_CreateContext)                                                                                      \
    F(GL_DeleteContext)                                                                                      \
    F(GL_GetDrawableSize)                                                                                    \
    F(GL_GetProcAddress)                                                                                     \
    F(GL_MakeCurrent)                                                                                        \
    F(GL_SetAttribute)                                                                                       \
    F(GL_SetSwapInterval)                                                                                    \
    F(GL_SwapWindow)                                                                                         \
    F(GameControllerClose)                                                                                   \
    F(GameControllerName)                                                                                    \
    F(GameControllerOpen)                                                                                    \
    F(GetCurrentVideoDriver)                                                                                 \
    F(GetError)                                                                                              \
    F(GetWindowSize)                                                                                         \
    F(InitSubSystem)                                                                                         \
    F(JoystickGetDeviceInstanceID)                                                                           \
    F(PeepEvents)                                                                                            \
    F(PollEvent)                                                                                             \
    F(PumpEvents)                                                                                            \
    F(QuitSubSystem)                                                                                         \
    F(SetHint)                                                                                               \
    F(SetTextInputRect)                                                                                      \
    F(StartTextInput)                                                                                        \
    F(StopTextInput)                                                                                         \
    F(WasInit)

// The entry points this layer calls, named as in SDL without the prefix.
struct SdlLibrary {
#define HOST_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    HOST_SDL_FUNCTIONS(HOST_SDL_POINTER)
#undef HOST_SDL_POINTER
    // Declared in SDL_syswm.h, which brings Xlib's names with it: only the
    // file that needs the window's X11 handles includes it.
    SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
};

// The file opened by loadSdl.
extern const char* const kSdlLibraryFile;

// Opens the library the first time; null when it or one of its entry points
// is missing, with the reason in *error (a failed open is tried again on
// the next call).
const SdlLibrary* loadSdl(std::string* error = nullptr);
// The library when it is in the process already (opened by loadSdl or
// linked in), else null; never loads it.
const SdlLibrary* loadedSdl();

namespace testing {
// loadSdl from another file, for the missing-library path; the result is
// not kept.
const SdlLibrary* loadSdlFrom(const char* file, std::string* error);
// Makes loadSdl and loadedSdl open this file instead, on every call, and
// keep nothing (null: the real one again); for a test that must see SDL
// missing, also after the real one was loaded.
void setSdlLibraryFile(const char* file);
} // namespace testing

} // namespace host
