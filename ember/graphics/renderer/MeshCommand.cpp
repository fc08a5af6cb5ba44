/*
 * Draws one indexed mesh from GL vertex and index buffers with a program state, texture, blend and
 * its own cull and depth settings. It can draw alone through execute, or as part of a batch
 * through preBatchDraw once, batchDraw for each command, then postBatchDraw. Commands in a batch
 * share a material id hashed from the program, texture, blend, buffers and index type. Scene
 * lights are registered process-wide with setLights and turned into light uniforms at each draw.
 * GL render state is read before drawing, and only the settings that differ are changed and later
 * put back.
 */
#include "ember/graphics/renderer/MeshCommand.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <GLES2/gl2.h>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ember {

namespace {

// Not copied: the array passed to setLights must stay valid for every draw until the next call.
const MeshLight* sceneLights = nullptr;
size_t sceneLightCount = 0;

// The light uniform arrays, process-wide; reused from draw to draw.
struct LightArrays {
    // Vec3 arrays hold three floats per slot and scalar arrays hold one; setLightUniforms sizes
    // and zeroes them on each call.
    std::vector<float> dirColors, dirDirections;
    std::vector<float> pointColors, pointPositions, pointRangeInverses;
    std::vector<float> spotColors, spotPositions, spotDirections, spotInnerCos, spotOuterCos,
        spotRangeInverses;
};
LightArrays lightArrays;

// assign both resizes and zeroes, so slots no light fills are uploaded as zeros.
void zeroed(std::vector<float>& values, size_t count) {
    values.assign(count, 0.0f);
}

// The index counts vec3s, so index 2 writes floats 6, 7 and 8. The vector must already hold at
// least (index + 1) * 3 floats.
void put3(std::vector<float>& values, int index, float x, float y, float z) {
    values[static_cast<size_t>(index) * 3] = x;
    values[static_cast<size_t>(index) * 3 + 1] = y;
    values[static_cast<size_t>(index) * 3 + 2] = z;
}

// A zero-length vector yields (0, 0, 0) rather than dividing by zero; (0, 3, 4) becomes (0, 0.6,
// 0.8).
Vec3 normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0 ? Vec3(x / length, y / length, z / length) : Vec3(0, 0, 0);
}

// VAOs are used only when the configuration reports shareable VAOs and the GL functions are
// present; otherwise attributes are bound on each draw.
bool usesVAO() {
    return Configuration::getInstance()->supportsShareableVAO() && GL::hasVertexArrayFunctions();
}

bool isEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

void setEnabled(GLenum capability, bool enabled) {
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

} // namespace

MeshCommand::MeshCommand() : RenderCommand(Kind::MESH) {}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

// Shared by every MeshCommand. A null array forces the count to 0, so setLightUniforms is skipped.
void MeshCommand::setLights(const MeshLight* lights, size_t count) {
    sceneLights = lights;
    sceneLightCount = lights ? count : 0;
}

void MeshCommand::init(float globalOrder, uint32_t textureName, GLProgramState* programState,
                       const BlendFunc& blend, uint32_t vertexBuffer, uint32_t indexBuffer,
                       uint32_t primitive, uint32_t indexType, ssize_t indexCount, const Mat4& modelView,
                       uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    // The VAO records the buffers and the program state's attribute layout, so changing any of
    // them drops it for rebuilding at the next preBatchDraw. Reusing the same ones keeps it.
    if (vertexBuffer_ != vertexBuffer || indexBuffer_ != indexBuffer || programState_ != programState)
        releaseVAO();
    textureID_ = textureName;
    programState_ = programState;
    blend_ = blend;
    vertexBuffer_ = vertexBuffer;
    indexBuffer_ = indexBuffer;
    primitive_ = primitive;
    indexType_ = indexType;
    indexCount_ = indexCount;
    modelView_ = modelView;
    // The buffers are part of the material: meshes batched together draw
    // through the first one's bindings.
    GLProgram* program = programState_ ? programState_->getGLProgram() : nullptr;
    // Seven 32-bit values, 28 bytes, hashed with seed 0; commands equal in all seven get the same
    // id.
    const uint32_t key[7] = {program ? program->getProgram() : 0,
                             textureID_,
                             blend_.src,
                             blend_.dst,
                             vertexBuffer_,
                             indexBuffer_,
                             indexType_};
    // A command without a program gets material id 0.
    materialID_ = program ? XXH32(key, sizeof(key), 0) : 0;
}

// Only the pointer is kept. It is read when the uniform callback runs, so the palette must outlive
// the draw; the size is the vec4 count given to glUniform4fv.
void MeshCommand::setMatrixPalette(const float* palette, int paletteSize) {
    matrixPalette_ = palette;
    matrixPaletteSize_ = palette ? paletteSize : 0;
}

void MeshCommand::applyRenderState() {
    // Saves the GL state first so that restoreRenderState can undo exactly what this command
    // changes. The two must be called in pairs.
    savedCullFaceEnabled_ = isEnabled(GL_CULL_FACE);
    savedDepthTestEnabled_ = isEnabled(GL_DEPTH_TEST);
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    savedDepthWriteEnabled_ = depthWrite == GL_TRUE;
    GLint face = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    savedCullFace_ = static_cast<uint32_t>(face);

    // Only settings that differ from the current GL state are written.
    if (cullFaceEnabled_ != savedCullFaceEnabled_) setEnabled(GL_CULL_FACE, cullFaceEnabled_);
    if (cullFace_ != savedCullFace_) glCullFace(cullFace_);
    if (depthTestEnabled_ != savedDepthTestEnabled_) setEnabled(GL_DEPTH_TEST, depthTestEnabled_);
    if (depthWriteEnabled_ != savedDepthWriteEnabled_) glDepthMask(depthWriteEnabled_ ? GL_TRUE : GL_FALSE);
}

void MeshCommand::restoreRenderState() {
    // Uses the same conditions as applyRenderState, so exactly the settings written there are put
    // back.
    if (cullFaceEnabled_ != savedCullFaceEnabled_) setEnabled(GL_CULL_FACE, savedCullFaceEnabled_);
    if (cullFace_ != savedCullFace_) glCullFace(savedCullFace_);
    if (depthTestEnabled_ != savedDepthTestEnabled_) setEnabled(GL_DEPTH_TEST, savedDepthTestEnabled_);
    if (depthWriteEnabled_ != savedDepthWriteEnabled_)
        glDepthMask(savedDepthWriteEnabled_ ? GL_TRUE : GL_FALSE);
}

void MeshCommand::buildVAO() {
    releaseVAO();
    GL::genVertexArrays(1, &vao_);
    // If no name is generated, preBatchDraw falls back to bindBuffersWithoutVAO.
    if (!vao_) return;
    // The VAO is bound before the buffer and attribute calls so that they are recorded in it.
    GL::bindVAO(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const uint32_t flags = programState_->getVertexAttribsFlags();
    // Bit i enables attribute i, for the first 16 only; flags 0b101 enable attributes 0 and 2.
    for (uint32_t i = 0; i < 16; ++i) {
        if (flags & (1u << i)) glEnableVertexAttribArray(i);
    }
    programState_->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // The VAO is unbound before the element buffer is unbound, so the binding recorded in the VAO
    // is not cleared.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (!vao_) return;
    GL::bindVAO(0);
    GL::deleteVertexArrays(1, &vao_);
    // Resetting to 0 makes a second call and the destructor do nothing.
    vao_ = 0;
}

void MeshCommand::bindBuffersWithoutVAO() {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    programState_->applyAttributes(true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
}

// Sets the texture, blend and buffer bindings that the rest of a batch draws through; the VAO is
// built lazily here on first use.
void MeshCommand::preBatchDraw() {
    if (!programState_) return;
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
    if (usesVAO() && !vao_) buildVAO();
    if (vao_) {
        GL::bindVAO(vao_);
    } else {
        bindBuffersWithoutVAO();
    }
}

// The palette callback captures the pointer and size by value, so it reads whatever the palette
// memory holds when uniforms are applied.
void MeshCommand::setColorAndPalette() {
    programState_->setUniformVec4("u_color", displayColor_);
    if (matrixPalette_) {
        const float* palette = matrixPalette_;
        const int size = matrixPaletteSize_;
        programState_->setUniformCallback("u_matrixPalette", [palette, size](GLProgram*, Uniform* uniform) {
            glUniform4fv(uniform->location, size, palette);
        });
    }
}

// Colour and palette are registered before the program state applies its uniforms, so they take
// effect in this draw. Light uniforms are written directly afterwards, so the ambient-only path's
// u_color replaces the colour set here.
void MeshCommand::applyUniforms() {
    setColorAndPalette();
    programState_->applyGLProgram(modelView_);
    programState_->applyUniforms();
    if (sceneLightCount > 0) setLightUniforms();
}

// Checks the currently bound element buffer, so it must run after that buffer or the VAO is bound.
// For a 600-byte buffer of unsigned shorts, 300 indices pass and 301 are refused. A zero or
// negative count passes, and an unknown index type is refused.
bool MeshCommand::indicesFitBuffer() const {
    if (indexCount_ <= 0) return true;
    GLint bytes = 0;
    const int64_t perIndex = indexType_ == GL_UNSIGNED_INT     ? 4
                             : indexType_ == GL_UNSIGNED_SHORT ? 2
                             : indexType_ == GL_UNSIGNED_BYTE  ? 1
                                                               : 0;
    // Without an index buffer GL would read the indices from address 0.
    if (indexBuffer_ != 0 && perIndex > 0) {
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        if (static_cast<int64_t>(indexCount_) <= bytes / perIndex) return true;
    }
    log("MeshCommand: %lld indices of type 0x%x do not lie in index buffer %u (%d bytes); not drawn",
        static_cast<long long>(indexCount_), indexType_, indexBuffer_, bytes);
    return false;
}

void MeshCommand::draw(Renderer* renderer) {
    if (!indicesFitBuffer()) return;
    // A null offset reads the indices from the start of the bound element buffer.
    if (indexCount_ > 0) glDrawElements(primitive_, static_cast<GLsizei>(indexCount_), indexType_, nullptr);
    // With no renderer passed, the frame context's renderer is used. A negative count is added to
    // the counters as 0.
    if (!renderer) renderer = FrameContext::current()->getRenderer();
    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<uint64_t>(std::max<ssize_t>(indexCount_, 0)));
    }
}

// Draws one command inside a batch. The render state it sets here is restored only in
// postBatchDraw.
void MeshCommand::batchDraw(Renderer* renderer) {
    if (!programState_) return;
    applyRenderState();
    applyUniforms();
    draw(renderer);
}

void MeshCommand::postBatchDraw() {
    // Unbinds the VAO if one was used, otherwise the buffers bound by bindBuffersWithoutVAO.
    restoreRenderState();
    if (vao_) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// Draws alone, binding everything itself. The element buffer is bound just before draw because
// indicesFitBuffer queries it.
void MeshCommand::execute(Renderer* renderer) {
    if (!programState_) return;
    applyRenderState();
    GL::bindTexture2D(textureID_);
    GL::blendFunc(blend_.src, blend_.dst);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    setColorAndPalette();
    programState_->apply(modelView_);
    if (sceneLightCount > 0) setLightUniforms();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    draw(renderer);
    restoreRenderState();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::setLightUniforms() {
    GLProgram* program = programState_->getGLProgram();
    Configuration* config = Configuration::getInstance();
    const int maxDir = config->getMaxDirectionalLightCount();
    const int maxPoint = config->getMaxPointLightCount();
    const int maxSpot = config->getMaxSpotLightCount();
    // A light counts when it is enabled and its flag shares a bit with the mask: flag 0b0100 with
    // mask 0b0110 counts.
    auto counts = [this](const MeshLight& light) {
        return light.enabled && (light.lightFlag & lightMask_) != 0;
    };
    // Channels run 0 to 255 and are scaled by intensity: (255, 128, 0) at intensity 0.5 gives
    // (0.5, about 0.251, 0).
    auto colourOf = [](const MeshLight& light) {
        return Vec3(light.intensity * light.color.r / 255.0f, light.intensity * light.color.g / 255.0f,
                    light.intensity * light.color.b / 255.0f);
    };

    Vec3 ambient(0, 0, 0);
    const bool usesNormals =
        (programState_->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) != 0;
    // Without a normal attribute only ambient light applies. u_color becomes the display colour
    // times the summed ambient colour, with alpha kept.
    if (!usesNormals) {
        for (size_t i = 0; i < sceneLightCount; ++i) {
            const MeshLight& light = sceneLights[i];
            if (counts(light) && light.kind == MeshLight::Kind::AMBIENT) ambient += colourOf(light);
        }
        program->use();
        program->setUniformLocationWith4f(program->getUniformLocation("u_color"), displayColor_.x * ambient.x,
                                          displayColor_.y * ambient.y, displayColor_.z * ambient.z,
                                          displayColor_.w);
        return;
    }

    LightArrays& a = lightArrays;
    // Arrays are sized to the configured maximums rather than the number of lights, so every slot
    // is written and empty ones are zero.
    zeroed(a.dirColors, static_cast<size_t>(maxDir) * 3);
    zeroed(a.dirDirections, static_cast<size_t>(maxDir) * 3);
    zeroed(a.pointColors, static_cast<size_t>(maxPoint) * 3);
    zeroed(a.pointPositions, static_cast<size_t>(maxPoint) * 3);
    zeroed(a.pointRangeInverses, static_cast<size_t>(maxPoint));
    zeroed(a.spotColors, static_cast<size_t>(maxSpot) * 3);
    zeroed(a.spotPositions, static_cast<size_t>(maxSpot) * 3);
    zeroed(a.spotDirections, static_cast<size_t>(maxSpot) * 3);
    zeroed(a.spotInnerCos, static_cast<size_t>(maxSpot));
    zeroed(a.spotOuterCos, static_cast<size_t>(maxSpot));
    zeroed(a.spotRangeInverses, static_cast<size_t>(maxSpot));
    int dir = 0;
    int point = 0;
    int spot = 0;
    for (size_t i = 0; i < sceneLightCount; ++i) {
        const MeshLight& light = sceneLights[i];
        if (!counts(light)) continue;
        const Vec3 colour = colourOf(light);
        const float* m = light.nodeToWorld.m;
        // The direction is the negated, normalised m[8..10] of the light's node-to-world matrix.
        // Positions come from m[12..14].
        const Vec3 direction = normalised(-m[8], -m[9], -m[10]);
        // A range of 0 gives an inverse of 0 instead of dividing by zero.
        const float rangeInverse = light.range != 0 ? 1.0f / light.range : 0.0f;
        switch (light.kind) {
        case MeshLight::Kind::DIRECTIONAL:
            // Lights past the maximum for their kind are skipped in array order; with a maximum of
            // 2, a third point light is dropped.
            if (dir >= maxDir) break;
            put3(a.dirColors, dir, colour.x, colour.y, colour.z);
            put3(a.dirDirections, dir, direction.x, direction.y, direction.z);
            ++dir;
            break;
        case MeshLight::Kind::POINT:
            if (point >= maxPoint) break;
            put3(a.pointColors, point, colour.x, colour.y, colour.z);
            put3(a.pointPositions, point, m[12], m[13], m[14]);
            a.pointRangeInverses[static_cast<size_t>(point)] = rangeInverse;
            ++point;
            break;
        case MeshLight::Kind::SPOT:
            if (spot >= maxSpot) break;
            put3(a.spotColors, spot, colour.x, colour.y, colour.z);
            put3(a.spotPositions, spot, m[12], m[13], m[14]);
            put3(a.spotDirections, spot, direction.x, direction.y, direction.z);
            a.spotInnerCos[static_cast<size_t>(spot)] = light.innerAngleCos;
            a.spotOuterCos[static_cast<size_t>(spot)] = light.outerAngleCos;
            a.spotRangeInverses[static_cast<size_t>(spot)] = rangeInverse;
            ++spot;
            break;
        // Ambient lights have no maximum and simply add up.
        case MeshLight::Kind::AMBIENT:
            ambient += colour;
            break;
        }
    }
    // The program is made current before uploading, because the uniform calls target it by
    // location.
    program->use();
    auto vec3s = [program](const char* name, const std::vector<float>& values, int count) {
        program->setUniformLocationWith3fv(program->getUniformLocation(name), values.data(),
                                           static_cast<uint32_t>(count));
    };
    auto floats = [program](const char* name, const std::vector<float>& values, int count) {
        program->setUniformLocationWith1fv(program->getUniformLocation(name), values.data(),
                                           static_cast<uint32_t>(count));
    };
    // Uploads cover the full maximum for each kind, and a kind with a maximum of 0 is not
    // uploaded.
    if (maxDir > 0) {
        vec3s("u_DirLightSourceColor", a.dirColors, maxDir);
        vec3s("u_DirLightSourceDirection", a.dirDirections, maxDir);
    }
    if (maxPoint > 0) {
        vec3s("u_PointLightSourceColor", a.pointColors, maxPoint);
        vec3s("u_PointLightSourcePosition", a.pointPositions, maxPoint);
        floats("u_PointLightSourceRangeInverse", a.pointRangeInverses, maxPoint);
    }
    if (maxSpot > 0) {
        vec3s("u_SpotLightSourceColor", a.spotColors, maxSpot);
        vec3s("u_SpotLightSourcePosition", a.spotPositions, maxSpot);
        vec3s("u_SpotLightSourceDirection", a.spotDirections, maxSpot);
        floats("u_SpotLightSourceInnerAngleCos", a.spotInnerCos, maxSpot);
        floats("u_SpotLightSourceOuterAngleCos", a.spotOuterCos, maxSpot);
        floats("u_SpotLightSourceRangeInverse", a.spotRangeInverses, maxSpot);
    }
    // On this path the ambient colour is uploaded even when it is zero because no ambient light
    // counts.
    program->setUniformLocationWith3f(program->getUniformLocation("u_AmbientLightSourceColor"), ambient.x,
                                      ambient.y, ambient.z);
}

} // namespace ember
