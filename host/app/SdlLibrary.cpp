#include "host/app/SdlLibrary.h"

#include <dlfcn.h>

namespace host {

const char* const kSdlLibraryFile = "libSDL2-2.0.so.0";

namespace {

SdlLibrary theLibrary;
const SdlLibrary* loaded = nullptr;
const char* fileOverride = nullptr;

// The handle stays open for the process's life: SDL keeps threads and
// driver state that outlive any one user.
bool open(const char* file, SdlLibrary& library, std::string* error, int mode) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL | mode);
    if (!handle) {
        const char* why = dlerror();
        if (error)
            *error = std::string("cannot load ") + file + (why ? std::string(": ") + why : std::string());
        return false;
    }
#define HOST_SDL_RESOLVE(name)                                                                               \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name));                    \
    if (!library.name) {                                                                                     \
        if (error) *error = std::string(file) + " has no SDL_" #name;                                        \
        dlclose(handle);                                                                                     \
        return false;                                                                                        \
    }
    HOST_SDL_FUNCTIONS(HOST_SDL_RESOLVE)
    HOST_SDL_RESOLVE(GetWindowWMInfo)
#undef HOST_SDL_RESOLVE
    return true;
}

// A failed open is tried again on the next call.
const SdlLibrary* openOnce(std::string* error, int mode) {
    if (fileOverride) {
        // A test's stand-in is opened on every call and never kept: the
        // library already loaded in the process stays as it is, and the
        // stand-in works after it as in a process of its own.
        static SdlLibrary standIn;
        standIn = SdlLibrary();
        return open(fileOverride, standIn, error, mode) ? &standIn : nullptr;
    }
    if (loaded) return loaded;
    if (!open(kSdlLibraryFile, theLibrary, error, mode)) {
        theLibrary = SdlLibrary();
        return nullptr;
    }
    loaded = &theLibrary;
    return loaded;
}

} // namespace

const SdlLibrary* loadSdl(std::string* error) {
    return openOnce(error, 0);
}

const SdlLibrary* loadedSdl() {
    // Mapped already by another part of the process (linked in): the same
    // library, so it is used.
    return openOnce(nullptr, RTLD_NOLOAD);
}

namespace testing {

const SdlLibrary* loadSdlFrom(const char* file, std::string* error) {
    static SdlLibrary other;
    other = SdlLibrary();
    return open(file, other, error, 0) ? &other : nullptr;
}

void setSdlLibraryFile(const char* file) {
    fileOverride = file;
}

} // namespace testing

} // namespace host
