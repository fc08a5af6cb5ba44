#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace ember {

class GLProgram;
class Mat4;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;
struct VertexAttrib;

// The value given to one user uniform: a callback run at every apply, or
// one stored value uploaded according to the uniform's GL type.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* program);

    // Uploads through the program's cached setters; the program must be
    // current. Does nothing for a uniform the program no longer has.
    void apply();

    void setCallback(Callback callback);
    void setInt(int32_t value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setVec4(float x, float y, float z, float w);
    void setMat4(const Mat4& value);
    // A sampler: the texture is bound on the unit (through the GL state
    // cache) at every apply.
    void setTexture(uint32_t textureName, uint32_t textureUnit);

    Uniform* getUniform() const { return uniform_; }
    bool usesCallback() const { return useCallback_; }
    // The stored floats (16 for a matrix, fewer for vectors), column-major.
    const float* getFloats() const { return floats_; }
    int32_t getInt() const { return int_; }
    uint32_t getTextureName() const { return textureName_; }
    uint32_t getTextureUnit() const { return textureUnit_; }

private:
    friend class GLProgramState;

    Uniform* uniform_ = nullptr; // owned by the program
    GLProgram* program_ = nullptr;
    bool useCallback_ = false;
    Callback callback_;
    int32_t int_ = 0;
    float floats_[16] = {};
    uint32_t textureName_ = 0;
    uint32_t textureUnit_ = 0;
};

// How one attribute is fed: a callback run at every apply, or the
// parameters of glVertexAttribPointer. Not applied until given one of them.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* attrib);

    void apply();

    void setCallback(Callback callback);
    // pointer is not owned: client memory, or an offset into the bound
    // vertex buffer.
    void setPointer(int32_t size, uint32_t type, bool normalized, int32_t stride, const void* pointer);

    VertexAttrib* getVertexAttrib() const { return attrib_; }
    bool isEnabled() const { return enabled_; }
    bool usesCallback() const { return useCallback_; }

private:
    friend class GLProgramState;

    VertexAttrib* attrib_ = nullptr; // owned by the program
    bool useCallback_ = false;
    bool enabled_ = false;
    Callback callback_;
    int32_t size_ = 0;
    uint32_t type_ = 0;
    bool normalized_ = false;
    int32_t stride_ = 0;
    const void* pointer_ = nullptr;
};

// The values of one program's user uniforms and attributes, applied before
// drawing. Built-in programs get one shared state each (through
// getOrCreateWithGLProgram), so nodes drawing with the same program and
// texture share a material.
class GLProgramState : public Ref {
public:
    // The shared state of the built-in program of that key; null when the
    // key names no program.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);
    // The shared state of the program, made on first use.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // A state of its own (not shared), autoreleased; null for a null program.
    static GLProgramState* create(GLProgram* program);

    GLProgramState();
    ~GLProgramState() override;
    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

    // Retains the program and makes one value per attribute (not enabled)
    // and per user uniform (zero). False for a null program.
    bool init(GLProgram* program);

    // Uses the program, sets its built-in uniforms for modelView, enables
    // the given attributes and uploads the uniforms.
    void apply(const Mat4& modelView);
    // Uses the program and sets its built-in uniforms only.
    void applyGLProgram(const Mat4& modelView);
    // Feeds the enabled attributes; with applyAttribFlags also enables
    // exactly those attribute indices (through the GL state cache).
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // Null when the program has no user uniform of that name.
    UniformValue* getUniformValue(const std::string& name);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    // Setters by uniform name; nothing happens for a name the program does
    // not have as a user uniform.
    void setUniformCallback(const std::string& name, UniformValue::Callback callback);
    void setUniformInt(const std::string& name, int32_t value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    void setUniformMat4(const std::string& name, const Mat4& value);
    void setUniformTexture(const std::string& name, uint32_t textureName, uint32_t textureUnit);

    // Setters by attribute name; giving a value enables the attribute.
    // Nothing happens for a name the program does not have.
    void setVertexAttribCallback(const std::string& name, VertexAttribValue::Callback callback);
    void setVertexAttribPointer(const std::string& name, int32_t size, uint32_t type, bool normalized,
                                int32_t stride, const void* pointer);

    GLProgram* getGLProgram() const { return program_; }
    // Bits of the attribute indices that have a value.
    uint32_t getVertexAttribsFlags() const { return vertexAttribsFlags_; }
    size_t getVertexAttribCount() const { return attributes_.size(); }
    // Number of user uniforms; quads whose state has any are never merged.
    size_t getUniformCount() const { return uniforms_.size(); }

private:
    // Looks the uniforms and attributes up again in the program and rebuilds
    // the attribute mask; runs once, at the first apply.
    void updateUniformsAndAttributes();

    bool refreshNeeded_ = true;
    std::unordered_map<std::string, int32_t> uniformsByName_;
    std::map<int32_t, UniformValue> uniforms_;            // by location
    std::map<std::string, VertexAttribValue> attributes_; // by name
    uint32_t vertexAttribsFlags_ = 0;
    GLProgram* program_ = nullptr; // retained
};

// One shared program state per program. The cache holds one reference to
// each state (and so, through it, to each program).
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state and forgets the cache.
    static void destroyInstance();

    GLProgramStateCache() = default;
    ~GLProgramStateCache();
    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

    // The program's state, made on first use; null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);

    size_t size() const { return states_.size(); }

private:
    std::unordered_map<GLProgram*, GLProgramState*> states_; // retained
};

} // namespace ember
