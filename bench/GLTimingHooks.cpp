#include "bench/GLTimingHooks.h"

#include "bench/HeadlessStage.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

GLPhaseTimes times;
uint64_t uploadStart = 0; // 0: no upload in progress

template <typename Function> Function next(const char* name) {
    void* address = dlsym(RTLD_NEXT, name);
    if (!address) {
        std::fprintf(stderr, "bench: the GL library has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(address);
}

void endUpload(uint64_t now) {
    if (uploadStart == 0) return;
    times.uploadNanos += now - uploadStart;
    ++times.uploads;
    uploadStart = 0;
}

} // namespace

const GLPhaseTimes& glPhaseTimes() {
    return times;
}

void resetGLPhaseTimes() {
    times = GLPhaseTimes();
    uploadStart = 0;
}

} // namespace bench

extern "C" {

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLsizeiptr, const void*, GLenum);
    static const Fn real = bench::next<Fn>("glBufferData");
    if (target == GL_ARRAY_BUFFER) {
        bench::endUpload(bench::nowNanos());
        bench::uploadStart = bench::nowNanos();
    }
    real(target, size, data, usage);
}

GL_APICALL void GL_APIENTRY glBindBuffer(GLenum target, GLuint buffer) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLuint);
    static const Fn real = bench::next<Fn>("glBindBuffer");
    if (target == GL_ELEMENT_ARRAY_BUFFER && buffer != 0) bench::endUpload(bench::nowNanos());
    real(target, buffer);
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    using Fn = void(GL_APIENTRY*)(GLenum, GLsizei, GLenum, const void*);
    static const Fn real = bench::next<Fn>("glDrawElements");
    const uint64_t start = bench::nowNanos();
    bench::endUpload(start);
    real(mode, count, type, indices);
    bench::times.drawNanos += bench::nowNanos() - start;
    ++bench::times.drawCalls;
}

GL_APICALL void GL_APIENTRY glClear(GLbitfield mask) {
    using Fn = void(GL_APIENTRY*)(GLbitfield);
    static const Fn real = bench::next<Fn>("glClear");
    const uint64_t start = bench::nowNanos();
    real(mask);
    bench::times.clearNanos += bench::nowNanos() - start;
}

} // extern "C"
