#pragma once

#include <cstdint>

namespace ember {
namespace GL {

// Masks of the fixed vertex attribute indices (bit n stands for index n).
enum VertexAttribFlag : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units whose bindings are cached; binding on a higher unit goes
// straight to GL.
constexpr uint32_t MAX_CACHED_TEXTURE_UNITS = 16;

// A process-wide cache of the GL state that changes most often. Each
// function skips the GL call when the cached value already matches. The
// cache assumes it is the only user of this state: after any other code has
// changed it, call invalidateStateCache. Main thread, with a current context.

// Forgets everything cached and resets the frame context's matrix stacks.
void invalidateStateCache();

void useProgram(uint32_t program);
// Forgets the program if it is the cached one, then deletes it.
void deleteProgram(uint32_t program);

// GL blend factors; (GL_ONE, GL_ZERO) turns blending off.
void blendFunc(uint32_t sfactor, uint32_t dfactor);

// Binds a 2D texture on unit 0.
void bindTexture2D(uint32_t texture);
void bindTexture2DN(uint32_t textureUnit, uint32_t texture);
// Forgets the texture on every unit it is cached on, then deletes it.
void deleteTexture(uint32_t texture);

// Does nothing unless vertex array objects are supported.
void bindVAO(uint32_t vao);

// Binds VAO 0, then enables exactly the attributes whose bits are set.
void enableVertexAttribs(uint32_t flags);

// Called after the projection changed; nothing depends on it.
void setProjectionMatrixDirty();

} // namespace GL
} // namespace ember
