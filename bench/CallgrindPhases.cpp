/*
 * Brackets callgrind's instruction counts into named phases. Outside valgrind, RUNNING_ON_VALGRIND
 * is zero, so startPhaseCounts returns early, counting stays false and every mark does nothing.
 * The two GL wrappers find the driver's function once, then emit a "batch" mark before each
 * vertex-buffer upload and an "upload" mark after it.
 */
#include "bench/CallgrindPhases.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// True only between a start under valgrind and the next stop, so marks outside the counted frames
// dump nothing.
bool counting = false;

template <typename Function> Function next(const char* name) {
    // RTLD_NEXT finds the next definition after this object, which is the driver's. Without it the
    // call cannot be forwarded, so the program aborts.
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
    // Zeroing drops whatever was gathered before the start, so the first dump holds only counted
    // work.
    CALLGRIND_ZERO_STATS;
    counting = true;
}

void stopPhaseCounts() {
    // A stop without a start, or a second stop, does nothing.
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
    // The static local resolves the real function on the first call only.
    static const Fn real = bench::next<Fn>("glBufferData");
    // Uploads to other targets, such as index buffers, pass through unmarked.
    const bool vertices = target == GL_ARRAY_BUFFER;
    if (vertices) bench::markPhase("batch");
    real(target, size, data, usage);
    if (vertices) bench::markPhase("upload");
}

GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                            const void* data) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLintptr, GLsizeiptr, const void*);
    static const Fn real = bench::next<Fn>("glBufferSubData");
    const bool vertices = target == GL_ARRAY_BUFFER;
    if (vertices) bench::markPhase("batch");
    real(target, offset, size, data);
    if (vertices) bench::markPhase("upload");
}

} // extern "C"
