/*
 * Keeps one process-wide record of the GL program, blend factors, active texture unit, the 2D
 * texture on each unit, the enabled vertex attributes and the VAO. Each setter compares the
 * request with the record, stores it and only then issues the GL call, so a repeated request costs
 * nothing. Deleting a program or texture drops it from the record, and invalidateStateCache resets
 * everything so that later calls reach GL again.
 */
#include "ember/graphics/shaders/GLStateCache.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/shaders/GLExtensions.h"

#include <GLES2/gl2.h>

namespace ember {
namespace GL {

namespace {

// -1 means nothing cached, so the next call always reaches GL.
constexpr int64_t NONE = -1;
constexpr uint32_t MAX_ATTRIBUTES = 16;

struct StateCache {
    // Values are 64-bit so that NONE (-1) can never equal a 32-bit GL name or enum.
    int64_t program = NONE;
    int64_t blendSource = NONE;
    int64_t blendDestination = NONE;
    int64_t activeTextureUnit = NONE; // a GL_TEXTUREn enumerant
    int64_t boundTextures[MAX_CACHED_TEXTURE_UNITS] = {NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,
                                                       NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE};
    uint32_t attributeFlags = 0;
    uint32_t vao = 0;
};

StateCache state;

void setBlending(uint32_t sfactor, uint32_t dfactor) {
    // (GL_ONE, GL_ZERO) leaves the source colour unchanged, so blending is switched off instead of
    // being computed.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void activateUnit(uint32_t textureUnit) {
    // Unit 3 becomes GL_TEXTURE0 + 3. The active unit is cached even for units whose bindings are
    // not.
    const int64_t unitEnum = GL_TEXTURE0 + static_cast<int64_t>(textureUnit);
    if (state.activeTextureUnit != unitEnum) {
        state.activeTextureUnit = unitEnum;
        glActiveTexture(static_cast<GLenum>(unitEnum));
    }
}

} // namespace

void invalidateStateCache() {
    FrameContext::current()->initMatrixStack();
    state.attributeFlags = 0;
    state.program = NONE;
    state.blendSource = NONE;
    state.blendDestination = NONE;
    for (int64_t& texture : state.boundTextures)
        texture = NONE;
    // Code outside the cache may have changed the active unit too; keeping
    // it would bind later textures on whatever unit that code left active.
    state.activeTextureUnit = NONE;
    state.vao = 0;
}

void useProgram(uint32_t program) {
    if (state.program == program) return;
    state.program = program;
    glUseProgram(program);
}

void deleteProgram(uint32_t program) {
    // GL may give the freed name to a new program. Clearing the match keeps a later useProgram of
    // that name from being skipped.
    if (state.program == program) state.program = NONE;
    glDeleteProgram(program);
}

void blendFunc(uint32_t sfactor, uint32_t dfactor) {
    if (state.blendSource == sfactor && state.blendDestination == dfactor) return;
    state.blendSource = sfactor;
    state.blendDestination = dfactor;
    setBlending(sfactor, dfactor);
}

void bindTexture2D(uint32_t texture) {
    bindTexture2DN(0, texture);
}

void bindTexture2DN(uint32_t textureUnit, uint32_t texture) {
    // Take unit 20 as an example: it still goes through activateUnit, so the cached active unit
    // stays correct.
    if (textureUnit >= MAX_CACHED_TEXTURE_UNITS) {
        // Not cached: the unit's binding is unknown, so always bind.
        activateUnit(textureUnit);
        glBindTexture(GL_TEXTURE_2D, texture);
        return;
    }
    if (state.boundTextures[textureUnit] == texture) return;
    state.boundTextures[textureUnit] = texture;
    activateUnit(textureUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(uint32_t texture) {
    for (int64_t& bound : state.boundTextures) {
        if (bound == texture) bound = NONE;
    }
    glDeleteTextures(1, &texture);
}

void bindVAO(uint32_t vao) {
    if (!Configuration::getInstance()->supportsShareableVAO()) return;
    if (state.vao == vao) return;
    state.vao = vao;
    bindVertexArray(vao);
}

void enableVertexAttribs(uint32_t flags) {
    // Enable flags belong to the bound vertex array, so VAO 0 is bound first and the changes land
    // on the default array.
    bindVAO(0);
    for (uint32_t i = 0; i < MAX_ATTRIBUTES; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        // Only bits that differ reach GL. With 0b101 cached and flags 0b011, index 1 is enabled
        // and index 2 is disabled.
        if (enabled == ((state.attributeFlags & bit) != 0)) continue;
        if (enabled) {
            glEnableVertexAttribArray(i);
        } else {
            glDisableVertexAttribArray(i);
        }
    }
    state.attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

} // namespace GL
} // namespace ember
