#include "ember/graphics/shaders/GLExtensions.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace ember {
namespace GL {

namespace {

struct Functions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
};

template <typename Function> Function lookUp(const char* extensionName, const char* coreName) {
    void (*address)() = eglGetProcAddress(extensionName);
    if (!address && coreName) address = eglGetProcAddress(coreName);
    return reinterpret_cast<Function>(address);
}

// Looked up once; EGL hands out context-independent entry points.
const Functions& functions() {
    static const Functions resolved = [] {
        Functions f;
        f.genVertexArrays = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES", "glGenVertexArrays");
        f.deleteVertexArrays =
            lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES", "glDeleteVertexArrays");
        f.bindVertexArray = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES", "glBindVertexArray");
        // The ES 3 core glMapBufferRange takes other arguments, so there is no
        // core fallback for mapping.
        f.mapBuffer = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES", nullptr);
        f.unmapBuffer = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES", "glUnmapBuffer");
        return f;
    }();
    return resolved;
}

} // namespace

bool hasVertexArrayFunctions() {
    const Functions& f = functions();
    return f.genVertexArrays && f.deleteVertexArrays && f.bindVertexArray;
}

void genVertexArrays(int32_t count, uint32_t* arrays) {
    if (functions().genVertexArrays) functions().genVertexArrays(count, arrays);
}

void deleteVertexArrays(int32_t count, const uint32_t* arrays) {
    if (functions().deleteVertexArrays) functions().deleteVertexArrays(count, arrays);
}

void bindVertexArray(uint32_t array) {
    if (functions().bindVertexArray) functions().bindVertexArray(array);
}

bool hasMapBufferFunctions() {
    const Functions& f = functions();
    return f.mapBuffer && f.unmapBuffer;
}

void* mapBufferWriteOnly(uint32_t target) {
    if (!hasMapBufferFunctions()) return nullptr;
    return functions().mapBuffer(target, GL_WRITE_ONLY_OES);
}

bool unmapBuffer(uint32_t target) {
    if (!functions().unmapBuffer) return false;
    return functions().unmapBuffer(target) == GL_TRUE;
}

} // namespace GL
} // namespace ember
