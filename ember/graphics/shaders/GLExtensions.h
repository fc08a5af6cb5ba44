#pragma once

#include <cstdint>

namespace ember {
namespace GL {

// Entry points of GL_OES_vertex_array_object and GL_OES_mapbuffer. The GLES
// loader does not export them, so they are looked up through EGL on first
// use (falling back on the ES 3 core names). Each call does nothing (or
// returns null/false) when the driver offers neither name.

bool hasVertexArrayFunctions();
void genVertexArrays(int32_t count, uint32_t* arrays);
void deleteVertexArrays(int32_t count, const uint32_t* arrays);
void bindVertexArray(uint32_t array);

bool hasMapBufferFunctions();
// Maps the buffer bound to target for writing; null on failure.
void* mapBufferWriteOnly(uint32_t target);
bool unmapBuffer(uint32_t target);

} // namespace GL
} // namespace ember
