#include "bench/CallgrindPhases.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

bool counting = false;
bool uploading = false;

template <typename Function> Function next(const char* name) {
    void* address = dlsym(RTLD_NEXT, name);
    if (!address) {
        std::fprintf(stderr, "bench: the GL library has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(address);
}

} // namespace

void startPhaseCounts() {
    if (!RUNNING_ON_VALGRIND) return;
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    counting = true;
}

void stopPhaseCounts() {
    if (!counting) return;
    counting = false;
    CALLGRIND_STOP_INSTRUMENTATION;
}

void markPhase(const char* phaseThatEnded) {
    if (counting) CALLGRIND_DUMP_STATS_AT(phaseThatEnded);
}

} // namespace bench

extern "C" {

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLsizeiptr, const void*, GLenum);
    static const Fn real = bench::next<Fn>("glBufferData");
    if (target == GL_ARRAY_BUFFER && bench::counting && !bench::uploading) {
        bench::markPhase("batch");
        bench::uploading = true;
    }
    real(target, size, data, usage);
}

GL_APICALL void GL_APIENTRY glBindBuffer(GLenum target, GLuint buffer) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLuint);
    static const Fn real = bench::next<Fn>("glBindBuffer");
    if (target == GL_ELEMENT_ARRAY_BUFFER && buffer != 0 && bench::uploading) {
        bench::uploading = false;
        bench::markPhase("upload");
    }
    real(target, buffer);
}

} // extern "C"
