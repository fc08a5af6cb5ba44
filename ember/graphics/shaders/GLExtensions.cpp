/*
 * Resolves the vertex-array, buffer-mapping and program-binary entry points through EGL once,
 * preferring the OES extension names and falling back to the core ones, and wraps each so a
 * missing function makes the call do nothing or report failure. The has-functions queries let
 * callers choose a path before relying on a wrapper.
 */
#include "ember/graphics/shaders/GLExtensions.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>

namespace ember {
namespace GL {

namespace {

struct Functions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
    PFNGLGETPROGRAMBINARYOESPROC getProgramBinary = nullptr;
    PFNGLPROGRAMBINARYOESPROC programBinary = nullptr;
};

// Gives null when neither name resolves; a null coreName skips the fallback.
template <typename Function> Function lookUp(const char* extensionName, const char* coreName) {
    void (*address)() = eglGetProcAddress(extensionName);
    if (!address && coreName) address = eglGetProcAddress(coreName);
    return reinterpret_cast<Function>(address);
}

// Looked up once; EGL hands out context-independent entry points.
const Functions& functions() {
    // A function-local static, so the lookups run on first use only and later calls read the same
    // table.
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
        f.getProgramBinary =
            lookUp<PFNGLGETPROGRAMBINARYOESPROC>("glGetProgramBinaryOES", "glGetProgramBinary");
        f.programBinary = lookUp<PFNGLPROGRAMBINARYOESPROC>("glProgramBinaryOES", "glProgramBinary");
        return f;
    }();
    return resolved;
}

} // namespace

// All three are needed: names that can be made but not bound or deleted are of no use.
bool hasVertexArrayFunctions() {
    const Functions& f = functions();
    return f.genVertexArrays && f.deleteVertexArrays && f.bindVertexArray;
}

void genVertexArrays(int32_t count, uint32_t* arrays) {
    // With no function this leaves arrays unwritten, so callers check hasVertexArrayFunctions
    // first.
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
    // Mapping is refused unless unmapping is also available, so any buffer this maps can be
    // unmapped.
    if (!hasMapBufferFunctions()) return nullptr;
    return functions().mapBuffer(target, GL_WRITE_ONLY_OES);
}

bool unmapBuffer(uint32_t target) {
    // GL_FALSE from the driver means the buffer's contents were lost while mapped and must be
    // written again.
    if (!functions().unmapBuffer) return false;
    return functions().unmapBuffer(target) == GL_TRUE;
}

bool hasProgramBinaryFunctions() {
    const Functions& f = functions();
    if (!f.getProgramBinary || !f.programBinary) return false;
    // Mesa offers the entry points but no format while its shader cache is off.
    GLint formats = 0;
    // Unlike the lookups this is a GL query, so it needs a current context.
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    return formats > 0;
}

bool getProgramBinary(uint32_t program, std::vector<uint8_t>* binary, uint32_t* format) {
    if (!hasProgramBinaryFunctions()) return false;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0) return false;
    // The array is sized to the reported length and cut back to what the driver wrote; format is
    // set only on success.
    binary->assign(static_cast<std::size_t>(length), 0);
    GLsizei written = 0;
    GLenum binaryFormat = 0;
    functions().getProgramBinary(program, length, &written, &binaryFormat, binary->data());
    // A write count outside 1..length is taken as failure and leaves binary empty.
    if (written <= 0 || written > length) {
        binary->clear();
        return false;
    }
    binary->resize(static_cast<std::size_t>(written));
    *format = binaryFormat;
    return true;
}

void programBinary(uint32_t program, uint32_t format, const void* binary, int32_t length) {
    if (functions().programBinary) functions().programBinary(program, format, binary, length);
}

} // namespace GL
} // namespace ember
