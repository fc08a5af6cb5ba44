#pragma once

#include <cstdint>
#include <vector>

namespace ember {
namespace GL {

// Entry points of GL_OES_vertex_array_object, GL_OES_mapbuffer and
// GL_OES_get_program_binary. The GLES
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

// True when the driver can hand out and take back linked programs as
// binaries (it offers at least one binary format).
bool hasProgramBinaryFunctions();
// The linked program's binary and its format; false (and nothing written)
// when there is none.
bool getProgramBinary(uint32_t program, std::vector<uint8_t>* binary, uint32_t* format);
// Loads a binary into the program; its link status says whether GL took it.
void programBinary(uint32_t program, uint32_t format, const void* binary, int32_t length);

} // namespace GL
} // namespace ember
