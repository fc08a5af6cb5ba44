/*
 * Times the renderer's GL phases by defining glBufferData, glBufferSubData, glDrawElements and
 * glClear here. Each wrapper resolves the driver's function once and forwards to it. It adds the
 * monotonic time spent inside the call to the file-level times. glPhaseTimes hands out a reference
 * to those totals, and resetGLPhaseTimes zeroes them between measurements.
 */
#include "bench/GLTimingHooks.h"

#include "bench/HeadlessStage.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// The totals shared by every wrapper; they grow until resetGLPhaseTimes replaces them with zeros.
GLPhaseTimes times;

template <typename Function> Function next(const char* name) {
    // RTLD_NEXT skips these wrappers and finds the driver's definition; with no such definition
    // nothing can be forwarded, so the program aborts.
    void* address = dlsym(RTLD_NEXT, name);
    if (!address) {
        std::fprintf(stderr, "bench: the GL library has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(address);
}

// Runs upload, timed as a vertex upload when it goes to the vertex buffer.
template <typename Upload> void timeUpload(GLenum target, Upload upload) {
    // Index-buffer and other uploads are forwarded untimed and uncounted.
    if (target != GL_ARRAY_BUFFER) {
        upload();
        return;
    }
    const uint64_t start = nowNanos();
    upload();
    // Unsigned difference of two monotonic readings; e.g. 1000 then 4500 adds 3500 ns.
    times.uploadNanos += nowNanos() - start;
    ++times.uploads;
}

} // namespace

const GLPhaseTimes& glPhaseTimes() {
    return times;
}

void resetGLPhaseTimes() {
    times = GLPhaseTimes();
}

} // namespace bench

extern "C" {

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLsizeiptr, const void*, GLenum);
    // Resolved on the first call only, through the static local's one-time initialisation.
    static const Fn real = bench::next<Fn>("glBufferData");
    bench::timeUpload(target, [&] { real(target, size, data, usage); });
}

GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                            const void* data) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLintptr, GLsizeiptr, const void*);
    static const Fn real = bench::next<Fn>("glBufferSubData");
    bench::timeUpload(target, [&] { real(target, offset, size, data); });
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLsizei, GLenum, const void*);
    static const Fn real = bench::next<Fn>("glDrawElements");
    const uint64_t start = bench::nowNanos();
    real(mode, count, type, indices);
    // Every draw call is counted, whatever its mode or count.
    bench::times.drawNanos += bench::nowNanos() - start;
    ++bench::times.drawCalls;
}

GL_APICALL void GL_APIENTRY glClear(GLbitfield mask) {
    using Fn = void(GL_APIENTRY*)(GLbitfield);
    static const Fn real = bench::next<Fn>("glClear");
    const uint64_t start = bench::nowNanos();
    real(mask);
    // Clears are timed but not counted.
    bench::times.clearNanos += bench::nowNanos() - start;
}

} // extern "C"
