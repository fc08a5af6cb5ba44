#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

class Mat4;

// An active uniform of a linked program, as GL reports it. Array uniforms
// are named without their subscript.
struct Uniform {
    int32_t location = -1;
    int32_t size = 0;
    uint32_t type = 0; // GL type enumerant
    std::string name;
};

// An active vertex attribute of a linked program.
struct VertexAttrib {
    uint32_t index = 0;
    int32_t size = 0;
    uint32_t type = 0; // GL type enumerant
    std::string name;
};

// One linked GLSL ES program. Every shader is compiled behind a precision
// line and a header declaring the built-in "EM_" uniforms, so sources use
// them without declaring them. Before linking, the fixed attribute names are
// bound to the fixed indices below. Main thread, with a current context.
class GLProgram : public Ref {
public:
    // Fixed attribute indices; bit n of an attribute mask stands for index n.
    enum : uint32_t {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Slots of the built-in uniform locations.
    enum : int {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Bits of the used-flags: which built-in uniforms the program declares.
    enum : uint8_t {
        FLAG_TIME = 1 << 0, // any of EM_Time, EM_SinTime, EM_CosTime
        FLAG_NORMAL_MATRIX = 1 << 1,
        FLAG_MVP_MATRIX = 1 << 2,
        FLAG_MV_MATRIX = 1 << 3,
        FLAG_P_MATRIX = 1 << 4,
        FLAG_RANDOM01 = 1 << 5,
    };

    // Keys of the built-in programs in the program cache, in loading order.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;

    // Names bound to the fixed attribute indices, and built-in uniform names.
    static const char* const ATTRIBUTE_NAME_POSITION;   // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;      // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;  // "a_texCoord"
    static const char* const ATTRIBUTE_NAME_TEX_COORD1; // "a_texCoord1"
    static const char* const ATTRIBUTE_NAME_TEX_COORD2; // "a_texCoord2"
    static const char* const ATTRIBUTE_NAME_TEX_COORD3; // "a_texCoord3"
    static const char* const ATTRIBUTE_NAME_NORMAL;     // "a_normal"
    static const char* const UNIFORM_NAME_AMBIENT_COLOR;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_NORMAL_MATRIX;
    static const char* const UNIFORM_NAME_TIME;
    static const char* const UNIFORM_NAME_SIN_TIME;
    static const char* const UNIFORM_NAME_COS_TIME;
    static const char* const UNIFORM_NAME_RANDOM01;
    static const char* const UNIFORM_NAME_SAMPLER0;
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE; // "EM_alpha_value"

    // A compiled, linked program with its built-in uniforms found, or null
    // (with a log line) when a shader fails to compile or the link fails.
    // Either source may be null to leave that stage out.
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);

    GLProgram();
    ~GLProgram() override;
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    // Creates the GL program and compiles and attaches the given shaders.
    // False (with a log line naming the failing shader) when a compile fails.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    // Binds the fixed attribute names, links, collects attributes and user
    // uniforms, and deletes the shaders. False (with the link log) when GL
    // reports the link failed; attributes and uniforms are then empty.
    bool link();
    // Finds the built-in uniform locations, sets the used-flags, makes the
    // program current and points EM_Texture0..3 at units 0..3.
    void updateUniforms();

    // The text GL is given for a shader of that stage (GL_VERTEX_SHADER or
    // GL_FRAGMENT_SHADER): the precision line, the built-in header, source.
    static std::string compiledText(uint32_t type, const char* source);

    // In place of init and link: a new GL program loaded from a binary that
    // getProgramBinary gave (attribute bindings included), its attributes and
    // user uniforms collected. False, with no GL program kept, when GL does
    // not take the binary (another driver, damaged bytes); not logged, as a
    // stale binary is expected after a driver update.
    bool initWithProgramBinary(uint32_t format, const void* binary, int32_t length);
    // The linked program as a driver binary; false when GL has none to give.
    bool getProgramBinary(std::vector<uint8_t>* binary, uint32_t* format) const;

    // Makes the program current through the GL state cache.
    void use();

    // Sets the built-in uniforms the program uses from the frame context: the
    // projection top, mv (or the model-view top), their product, the normal
    // matrix, the time vectors and four random values.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // User uniforms and attributes by name; null when absent. Pointers stay
    // valid until the next link.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return userUniforms_; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return vertexAttribs_; }

    // Asks GL every time; -1 when absent.
    int32_t getUniformLocation(const std::string& name) const;
    int32_t getUniformLocation(const char* name) const;
    // Location of a built-in slot (UNIFORM_...), -1 when absent.
    int32_t getBuiltinUniformLocation(int slot) const;
    uint8_t getUsedFlags() const { return usedFlags_; }

    // Takes effect at the next link.
    void bindAttribLocation(const std::string& attributeName, uint32_t index);

    // Uniform setters that skip GL when the bytes equal those last sent to
    // the location by this program. The program must be current; a negative
    // location does nothing. Matrices are column-major, uploaded untransposed.
    void setUniformLocationWith1i(int32_t location, int32_t i1);
    void setUniformLocationWith1f(int32_t location, float f1);
    void setUniformLocationWith2f(int32_t location, float f1, float f2);
    void setUniformLocationWith3f(int32_t location, float f1, float f2, float f3);
    void setUniformLocationWith4f(int32_t location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1fv(int32_t location, const float* floats, uint32_t count);
    void setUniformLocationWith3fv(int32_t location, const float* floats, uint32_t count);
    void setUniformLocationWith4fv(int32_t location, const float* floats, uint32_t count);
    void setUniformLocationWithMatrix3fv(int32_t location, const float* matrices, uint32_t count);
    void setUniformLocationWithMatrix4fv(int32_t location, const float* matrices, uint32_t count);

    // "<GLProgram = ADDRESS | Program = N, VertexShader = N, FragmentShader = N>"
    virtual std::string getDescription() const;

    // The GL program name; 0 before init.
    uint32_t getProgram() const { return program_; }

protected:
    // Compiles source behind the precision line and the built-in header into
    // *shader. False (with a log line) for a null source or a failed compile.
    bool compileShader(uint32_t* shader, uint32_t type, const char* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    // True when the bytes differ from those cached for the location (and
    // caches them). A cached block grows to the longest length seen.
    bool updateUniformLocation(int32_t location, const void* data, size_t length);

private:
    void deleteShaders();

    uint32_t program_ = 0;
    uint32_t vertShader_ = 0;
    uint32_t fragShader_ = 0;
    int32_t builtInUniforms_[UNIFORM_MAX];
    uint8_t usedFlags_ = 0;
    std::unordered_map<std::string, Uniform> userUniforms_;
    std::unordered_map<std::string, VertexAttrib> vertexAttribs_;
    std::unordered_map<int32_t, std::vector<uint8_t>> uniformValueCache_;
};

} // namespace ember
