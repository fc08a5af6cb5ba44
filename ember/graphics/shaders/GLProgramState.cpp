/*
 * Holds, per GL program, the values its user uniforms and attributes get at draw time. Uniform
 * values are keyed by location, with a name-to-location index; attribute values are keyed by name.
 * Both are filled by init from the program's tables. Each UniformValue or VertexAttribValue holds
 * either a callback or stored data, and the last setter called decides which one apply uses.
 * Before the first apply, updateUniformsAndAttributes fetches the uniform and attribute pointers
 * from the program again and rebuilds the attribute bit mask. GLProgramStateCache is a
 * process-wide singleton mapping each program pointer to one shared state.
 */
#include "ember/graphics/shaders/GLProgramState.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "host/app/ProcessState.h"

#include <GLES2/gl2.h>

#include <new>
#include <utility>

namespace ember {

namespace {

// The mask bit of an attribute; 0 for an index past the mask's width.
uint32_t attributeBit(const VertexAttrib* attrib) {
    // Index 3 gives 8 (bit 3). Null, or an index of 32 or more, gives 0, since shifting a 32-bit
    // value by 32 or more is undefined.
    return attrib && attrib->index < 32 ? 1u << attrib->index : 0u;
}

} // namespace

// Neither pointer is retained.
UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : uniform_(uniform), program_(program) {}

void UniformValue::apply() {
    if (!uniform_ || !program_) return;
    // In callback mode the stored values are ignored; an empty callback uploads nothing.
    if (useCallback_) {
        if (callback_) callback_(program_, uniform_);
        return;
    }
    const int32_t location = uniform_->location;
    // The branch follows the uniform's GL type, not the last setter. Components the last setter
    // did not write keep their earlier values, zero at first. Types not listed here upload
    // nothing.
    switch (uniform_->type) {
    case GL_INT:
        program_->setUniformLocationWith1i(location, int_);
        break;
    case GL_FLOAT:
        program_->setUniformLocationWith1f(location, floats_[0]);
        break;
    case GL_FLOAT_VEC2:
        program_->setUniformLocationWith2f(location, floats_[0], floats_[1]);
        break;
    case GL_FLOAT_VEC3:
        program_->setUniformLocationWith3f(location, floats_[0], floats_[1], floats_[2]);
        break;
    case GL_FLOAT_VEC4:
        program_->setUniformLocationWith4f(location, floats_[0], floats_[1], floats_[2], floats_[3]);
        break;
    case GL_FLOAT_MAT4:
        program_->setUniformLocationWithMatrix4fv(location, floats_, 1);
        break;
    case GL_SAMPLER_2D:
        // The sampler receives the unit number, and the texture is then bound on that unit through
        // the state cache.
        program_->setUniformLocationWith1i(location, static_cast<int32_t>(textureUnit_));
        GL::bindTexture2DN(textureUnit_, textureName_);
        break;
    default:
        break;
    }
}

void UniformValue::setCallback(Callback callback) {
    // Switches to callback mode. The value setters below switch back and leave the callback
    // stored.
    callback_ = std::move(callback);
    useCallback_ = true;
}

void UniformValue::setInt(int32_t value) {
    int_ = value;
    useCallback_ = false;
}

void UniformValue::setFloat(float value) {
    floats_[0] = value;
    useCallback_ = false;
}

void UniformValue::setVec2(const Vec2& value) {
    floats_[0] = value.x;
    floats_[1] = value.y;
    useCallback_ = false;
}

void UniformValue::setVec3(const Vec3& value) {
    floats_[0] = value.x;
    floats_[1] = value.y;
    floats_[2] = value.z;
    useCallback_ = false;
}

void UniformValue::setVec4(const Vec4& value) {
    setVec4(value.x, value.y, value.z, value.w);
}

void UniformValue::setVec4(float x, float y, float z, float w) {
    floats_[0] = x;
    floats_[1] = y;
    floats_[2] = z;
    floats_[3] = w;
    useCallback_ = false;
}

void UniformValue::setMat4(const Mat4& value) {
    // Copies all 16 floats from value.m in their stored order.
    for (int i = 0; i < 16; ++i)
        floats_[i] = value.m[i];
    useCallback_ = false;
}

void UniformValue::setTexture(uint32_t textureName, uint32_t textureUnit) {
    textureName_ = textureName;
    textureUnit_ = textureUnit;
    useCallback_ = false;
}

VertexAttribValue::VertexAttribValue(VertexAttrib* attrib) : attrib_(attrib) {}

void VertexAttribValue::apply() {
    // A value is disabled until setCallback or setPointer has been called. A missing attribute is
    // skipped as well.
    if (!enabled_ || !attrib_) return;
    if (useCallback_) {
        if (callback_) callback_(attrib_);
        return;
    }
    // pointer is either client memory or an offset into the bound vertex buffer; it must stay
    // valid until the draw.
    glVertexAttribPointer(attrib_->index, size_, type_, normalized_ ? GL_TRUE : GL_FALSE, stride_, pointer_);
}

void VertexAttribValue::setCallback(Callback callback) {
    callback_ = std::move(callback);
    useCallback_ = true;
    // Setting a callback also enables the attribute.
    enabled_ = true;
}

void VertexAttribValue::setPointer(int32_t size, uint32_t type, bool normalized, int32_t stride,
                                   const void* pointer) {
    size_ = size;
    type_ = type;
    normalized_ = normalized;
    stride_ = stride;
    pointer_ = pointer;
    useCallback_ = false;
    enabled_ = true;
}

// Null when the program cache has no program for the key, for example a built-in asked for while
// no context is current.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

// Shared per program through the state cache, which keeps the state alive.
GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    return GLProgramStateCache::getInstance()->getGLProgramState(program);
}

GLProgramState* GLProgramState::create(GLProgram* program) {
    return initAndAutorelease(new (std::nothrow) GLProgramState(), &GLProgramState::init, program);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    // Releases the reference taken in init.
    safeRelease(program_);
}

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    // The maps are cleared so that calling init again for another program drops the previous
    // program's entries.
    safeAssign(program_, program);
    attributes_.clear();
    uniforms_.clear();
    uniformsByName_.clear();
    // One value per attribute, left disabled until a setter enables it.
    for (auto& entry : program_->getVertexAttribs())
        attributes_.emplace(entry.first, VertexAttribValue(program_->getVertexAttrib(entry.first)));
    for (auto& entry : program_->getUserUniforms()) {
        Uniform* uniform = program_->getUniform(entry.first);
        // emplace keeps the first entry when a location is already present.
        uniforms_.emplace(uniform->location, UniformValue(uniform, program_));
        uniformsByName_[entry.first] = uniform->location;
    }
    vertexAttribsFlags_ = 0;
    // Makes the next apply fetch all pointers again and rebuild the mask.
    refreshNeeded_ = true;
    return true;
}

void GLProgramState::updateUniformsAndAttributes() {
    // Only init sets the flag, so this runs once after each init.
    if (!refreshNeeded_) return;
    for (auto& entry : uniformsByName_) {
        auto it = uniforms_.find(entry.second);
        // Pointers are fetched again by name from the program.
        if (it != uniforms_.end()) it->second.uniform_ = program_->getUniform(entry.first);
    }
    // The mask is rebuilt from enabled values only; an index of 32 or more adds no bit.
    vertexAttribsFlags_ = 0;
    for (auto& entry : attributes_) {
        VertexAttribValue& value = entry.second;
        value.attrib_ = program_->getVertexAttrib(entry.first);
        if (value.enabled_) vertexAttribsFlags_ |= attributeBit(value.attrib_);
    }
    refreshNeeded_ = false;
}

// The program is made current first, so the attribute and uniform uploads that follow go to it.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    program_->use();
    program_->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    updateUniformsAndAttributes();
    // With no enabled attribute, nothing is enabled and nothing is fed.
    if (vertexAttribsFlags_ == 0) return;
    // Passing false leaves enabling to the caller, which only wants the pointers fed.
    if (applyAttribFlags) GL::enableVertexAttribs(vertexAttribsFlags_);
    for (auto& entry : attributes_)
        entry.second.apply();
}

void GLProgramState::applyUniforms() {
    updateUniformsAndAttributes();
    for (auto& entry : uniforms_)
        entry.second.apply();
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    // Two-step lookup: name to location, then location to value; null at either miss.
    auto named = uniformsByName_.find(name);
    if (named == uniformsByName_.end()) return nullptr;
    auto it = uniforms_.find(named->second);
    return it == uniforms_.end() ? nullptr : &it->second;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

void GLProgramState::setUniformCallback(const std::string& name, UniformValue::Callback callback) {
    if (UniformValue* value = getUniformValue(name)) value->setCallback(std::move(callback));
}

void GLProgramState::setUniformInt(const std::string& name, int32_t value) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec4(value);
}

void GLProgramState::setUniformVec4(const std::string& name, float x, float y, float z, float w) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec4(x, y, z, w);
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setMat4(value);
}

void GLProgramState::setUniformTexture(const std::string& name, uint32_t textureName, uint32_t textureUnit) {
    if (UniformValue* uniform = getUniformValue(name)) uniform->setTexture(textureName, textureUnit);
}

void GLProgramState::setVertexAttribCallback(const std::string& name, VertexAttribValue::Callback callback) {
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value) return;
    value->setCallback(std::move(callback));
    // The mask is updated at once, so getVertexAttribsFlags shows the attribute before the first
    // apply.
    vertexAttribsFlags_ |= attributeBit(value->attrib_);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, int32_t size, uint32_t type,
                                            bool normalized, int32_t stride, const void* pointer) {
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value) return;
    value->setPointer(size, type, normalized, stride, pointer);
    vertexAttribsFlags_ |= attributeBit(value->attrib_);
}

namespace {

GLProgramStateCache* sharedStateCache = nullptr;

} // namespace

// Lazy singleton. Teardown is registered only when allocation succeeded.
GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!sharedStateCache) {
        sharedStateCache = new (std::nothrow) GLProgramStateCache();
        if (sharedStateCache)
            host::ProcessState::add("ember.GLProgramStateCache", &GLProgramStateCache::destroyInstance);
    }
    return sharedStateCache;
}

void GLProgramStateCache::destroyInstance() {
    host::ProcessState::remove("ember.GLProgramStateCache");
    // The destructor releases every state; the pointer is cleared so the next getInstance makes a
    // new cache.
    delete sharedStateCache;
    sharedStateCache = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    // Drops the creation reference of each state; a state that nobody else holds then releases its
    // program.
    for (auto& entry : states_)
        entry.second->release();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    // Null programs are refused before lookup, so null never becomes a key.
    if (!program) return nullptr;
    auto it = states_.find(program);
    if (it != states_.end()) return it->second;
    auto* state = new (std::nothrow) GLProgramState();
    // On failure the state is deleted directly. Deleting null does nothing.
    if (!state || !state->init(program)) {
        delete state;
        return nullptr;
    }
    // Keyed by the raw program pointer. The program stays alive through the state's own reference.
    states_.emplace(program, state); // takes the creation reference
    return state;
}

} // namespace ember
