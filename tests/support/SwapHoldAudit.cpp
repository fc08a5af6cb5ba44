// An audit module of the dynamic linker (rtld-audit(7)), loaded through
// LD_AUDIT into a program that a test runs: when the program looks up
// SDL_GL_SwapWindow, it gets swapWindow below, which holds the first call
// until the test lets it go (SwapHold.h). It lives in a link namespace of its
// own, with a C library of its own: only that library's plain calls here.

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using SwapWindowFn = void (*)(void*);
SwapWindowFn realSwapWindow = nullptr;
bool held = false;

// A test that never lets go is not waited for longer.
constexpr int kBoundMs = 3 * 60 * 1000;

void hold() {
    const char* folder = std::getenv("MORVANE_TEST_SWAP_HOLD");
    if (!folder) return;
    char path[4096];
    // Open before the test learns of the hold, so that its write finds a reader.
    std::snprintf(path, sizeof path, "%s/release", folder);
    const int release = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (release < 0) return;
    std::snprintf(path, sizeof path, "%s/held", folder);
    const int mark = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (mark >= 0) close(mark);
    // A FIFO that has never had a writer reports nothing until the test
    // writes to it.
    pollfd wait = {release, POLLIN, 0};
    poll(&wait, 1, kBoundMs);
    close(release);
}

void swapWindow(void* window) {
    if (!held) {
        held = true;
        hold();
    }
    realSwapWindow(window);
}

} // namespace

extern "C" {

unsigned la_version(unsigned) {
    return LAV_CURRENT;
}

// Bindings from the program to SDL are reported, and no others.
unsigned la_objopen(link_map* map, Lmid_t namespaceId, uintptr_t*) {
    if (namespaceId != LM_ID_BASE) return 0;
    if (map->l_name[0] == '\0') return LA_FLG_BINDFROM;
    if (std::strstr(map->l_name, "libSDL2-2.0.so")) return LA_FLG_BINDTO;
    return 0;
}

uintptr_t la_symbind64(Elf64_Sym* symbol, unsigned, uintptr_t*, uintptr_t*, unsigned*, const char* name) {
    if (std::strcmp(name, "SDL_GL_SwapWindow") != 0) return symbol->st_value;
    realSwapWindow = reinterpret_cast<SwapWindowFn>(symbol->st_value);
    return reinterpret_cast<uintptr_t>(&swapWindow);
}

} // extern "C"
