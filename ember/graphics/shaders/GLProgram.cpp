/*
 * Compiles GLSL ES sources into a GL program, or loads one from a driver binary, and keeps what
 * the rest of the renderer needs to feed it. Each shader gets a precision line and the built-in
 * uniform header placed before its own source, so engine uniforms are always declared. After init,
 * link binds the fixed attribute names, links, and records the active attributes and the user
 * uniforms (EM_ names excluded). updateUniforms then finds the built-in locations and sets the
 * used-flags that setUniformsForBuiltins reads each draw. Every uniform setter goes through a
 * per-location byte cache, so re-sending an unchanged value never reaches GL.
 */
#include "ember/graphics/shaders/GLProgram.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ember {

// Keys under which the built-in programs are stored in the program cache.
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";

// These names are bound to the fixed indices in bindPredefinedVertexAttribs, so shader sources
// must use exactly these spellings.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

// updateUniforms looks these up by string, so each must match a declaration in BUILTIN_HEADER (or
// in the shader source) to get a location.
const char* const GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "EM_AmbientColor";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "EM_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "EM_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "EM_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "EM_NormalMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "EM_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "EM_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "EM_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "EM_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "EM_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "EM_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "EM_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "EM_Texture3";
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "EM_alpha_value";

namespace {

// One of these goes first in every shader's text: vertex stages get highp, fragment stages
// mediump.
const char* const VERTEX_PRECISION = "precision highp float;\n precision highp int;\n";
const char* const FRAGMENT_PRECISION = "precision mediump float;\n precision mediump int;\n";

// Declared in every stage so sources can use the EM_ uniforms without declaring them. A uniform
// the program never reads is not active after linking, so its location comes back -1 and its
// used-flag stays clear.
const char* const BUILTIN_HEADER = "uniform mat4 EM_PMatrix;\n"
                                   "uniform mat4 EM_MVMatrix;\n"
                                   "uniform mat4 EM_MVPMatrix;\n"
                                   "uniform mat3 EM_NormalMatrix;\n"
                                   "uniform vec4 EM_Time;\n"
                                   "uniform vec4 EM_SinTime;\n"
                                   "uniform vec4 EM_CosTime;\n"
                                   "uniform vec4 EM_Random01;\n"
                                   "uniform sampler2D EM_Texture0;\n"
                                   "uniform sampler2D EM_Texture1;\n"
                                   "uniform sampler2D EM_Texture2;\n"
                                   "uniform sampler2D EM_Texture3;\n"
                                   "//EM INCLUDES END\n\n";

// The header's prefix: uniforms under it are the engine's, never the program's own.
const char* const BUILTIN_PREFIX = "EM_";

// rand() scaled by 2^-31: 0 to 1 inclusive, as the largest results round up.
float randomUnit() {
    return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
}

// GL's log length counts the terminating NUL, so a length of 0 or 1 means an empty log. Resizing
// to the written count drops that NUL from the returned string.
std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    text.resize(static_cast<size_t>(written));
    return text;
}

// Same steps as shaderInfoLog, applied to a program's link log.
std::string programInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    text.resize(static_cast<size_t>(written));
    return text;
}

} // namespace

// The order matters: updateUniforms needs a linked program to find locations and to make it
// current. On any failure the half-built object is deleted (deleting null is a no-op), and its
// destructor releases whatever GL objects it already holds.
GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    auto* program = new (std::nothrow) GLProgram();
    if (program && program->initWithByteArrays(vShaderByteArray, fShaderByteArray) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

// -1 is what GL returns for an absent uniform, so every slot reads as absent until updateUniforms
// fills it.
GLProgram::GLProgram() {
    for (int32_t& location : builtInUniforms_)
        location = -1;
}

GLProgram::~GLProgram() {
    deleteShaders();
    if (program_) GL::deleteProgram(program_);
}

// Frees any shaders and program from an earlier init, so calling it again does not leak GL
// objects. A null source skips that stage rather than failing.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    deleteShaders();
    if (program_) {
        GL::deleteProgram(program_);
        program_ = 0;
    }
    program_ = glCreateProgram();
    if (program_ == 0) {
        log("GLProgram: glCreateProgram failed (is a GL context current?)");
        return false;
    }
    if (vShaderByteArray && !compileShader(&vertShader_, GL_VERTEX_SHADER, vShaderByteArray)) return false;
    if (fShaderByteArray && !compileShader(&fragShader_, GL_FRAGMENT_SHADER, fShaderByteArray)) return false;
    if (vertShader_) glAttachShader(program_, vertShader_);
    if (fragShader_) glAttachShader(program_, fragShader_);
    // Cached bytes belong to the old program's locations; if they were kept, an equal value would
    // wrongly suppress the first upload to the new program.
    uniformValueCache_.clear();
    return true;
}

// Must build the same three parts, in the same order, that compileShader passes to glShaderSource.
std::string GLProgram::compiledText(uint32_t type, const char* source) {
    std::string text = type == GL_VERTEX_SHADER ? VERTEX_PRECISION : FRAGMENT_PRECISION;
    text += BUILTIN_HEADER;
    if (source) text += source;
    return text;
}

// The maps are cleared before the early returns, so a false result leaves nothing from the
// previous program behind.
bool GLProgram::initWithProgramBinary(uint32_t format, const void* binary, int32_t length) {
    deleteShaders();
    if (program_) {
        GL::deleteProgram(program_);
        program_ = 0;
    }
    uniformValueCache_.clear();
    vertexAttribs_.clear();
    userUniforms_.clear();
    if (!binary || length <= 0 || !GL::hasProgramBinaryFunctions()) return false;
    program_ = glCreateProgram();
    if (program_ == 0) return false;
    GL::programBinary(program_, format, binary, length);
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GL::deleteProgram(program_);
        program_ = 0;
        // A refused binary may leave an error behind; it is not the caller's.
        while (glGetError() != GL_NO_ERROR) {
        }
        return false;
    }
    parseVertexAttribs();
    parseUniforms();
    return true;
}

// An unlinked program has no binary to give, so the link status is checked before asking the
// extension.
bool GLProgram::getProgramBinary(std::vector<uint8_t>* binary, uint32_t* format) const {
    if (program_ == 0 || !binary || !format) return false;
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    return status == GL_TRUE && GL::getProgramBinary(program_, binary, format);
}

// On a compile failure the shader object stays in *shader; deleteShaders releases it later.
bool GLProgram::compileShader(uint32_t* shader, uint32_t type, const char* source) {
    const char* kind = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
    if (!source) {
        log("GLProgram: no source for the %s shader", kind);
        return false;
    }
    *shader = glCreateShader(type);
    if (*shader == 0) {
        log("GLProgram: glCreateShader failed for the %s shader", kind);
        return false;
    }
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? VERTEX_PRECISION : FRAGMENT_PRECISION,
                               BUILTIN_HEADER, source};
    // Three strings with null lengths: GL reads each one up to its NUL and compiles them as one
    // text.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    log("GLProgram: the %s shader failed to compile: %s", kind, shaderInfoLog(*shader).c_str());
    return false;
}

// glBindAttribLocation only takes effect at the next link, which is why link calls this before
// glLinkProgram.
void GLProgram::bindPredefinedVertexAttribs() {
    static const struct {
        const char* name;
        uint32_t index;
    } attributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
        {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : attributes)
        glBindAttribLocation(program_, attribute.index, attribute.name);
}

// Attributes and uniforms are parsed before the status check. Shaders are deleted after linking
// because the linked program keeps its own code, and this also zeroes the handles that
// getDescription prints.
bool GLProgram::link() {
    if (program_ == 0) {
        log("GLProgram: link called before a successful init");
        return false;
    }
    bindPredefinedVertexAttribs();
    glLinkProgram(program_);
    parseVertexAttribs();
    parseUniforms();
    deleteShaders();

    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return true;
    log("GLProgram: program %u failed to link: %s", program_, programInfoLog(program_).c_str());
    return false;
}

// Rebuilds the attribute map from GL's active list. The buffer holds the longest name plus one,
// and the length GL returns excludes the terminator; for example, "a_position" gives length 10
// with the NUL written at index 10.
void GLProgram::parseVertexAttribs() {
    vertexAttribs_.clear();
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0) return;
    GLint maxLength = 0;
    glGetProgramiv(program_, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program_, static_cast<GLuint>(i), maxLength + 1, &length, &size, &type,
                          name.data());
        name[static_cast<size_t>(length)] = '\0';
        VertexAttrib attribute;
        attribute.name.assign(name.data(), static_cast<size_t>(length));
        attribute.size = size;
        attribute.type = type;
        attribute.index = static_cast<uint32_t>(glGetAttribLocation(program_, name.data()));
        vertexAttribs_[attribute.name] = attribute;
    }
}

// Only user uniforms are kept. Any name beginning with "EM_" is skipped, including EM_alpha_value,
// because the engine sets those through the built-in slots.
void GLProgram::parseUniforms() {
    userUniforms_.clear();
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    if (count < 1) return;
    GLint maxLength = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), maxLength + 1, &length, &size, &type,
                           name.data());
        name[static_cast<size_t>(length)] = '\0';
        // 3 is the length of BUILTIN_PREFIX.
        if (std::strncmp(name.data(), BUILTIN_PREFIX, 3) == 0) continue;

        Uniform uniform;
        uniform.name.assign(name.data(), static_cast<size_t>(length));
        // Arrays are reported as "name[0]"; they are known by the bare name.
        const size_t bracket = uniform.name.rfind('[');
        // For example, "lights[0]" becomes "lights". Looking up the bare name returns the location
        // of element 0.
        if (bracket != std::string::npos) uniform.name.erase(bracket);
        uniform.size = size;
        uniform.type = type;
        uniform.location = glGetUniformLocation(program_, uniform.name.c_str());
        userUniforms_[uniform.name] = uniform;
    }
}

// The names array must list the names in the order of the UNIFORM_ slot enum, since each slot
// index is used to read its name.
void GLProgram::updateUniforms() {
    static const char* const names[UNIFORM_MAX] = {
        UNIFORM_NAME_AMBIENT_COLOR, UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX, UNIFORM_NAME_MVP_MATRIX,
        UNIFORM_NAME_NORMAL_MATRIX, UNIFORM_NAME_TIME,     UNIFORM_NAME_SIN_TIME,  UNIFORM_NAME_COS_TIME,
        UNIFORM_NAME_RANDOM01,      UNIFORM_NAME_SAMPLER0, UNIFORM_NAME_SAMPLER1,  UNIFORM_NAME_SAMPLER2,
        UNIFORM_NAME_SAMPLER3,
    };
    for (int slot = 0; slot < UNIFORM_MAX; ++slot)
        builtInUniforms_[slot] = glGetUniformLocation(program_, names[slot]);

    auto present = [this](int slot) { return builtInUniforms_[slot] != -1; };
    usedFlags_ = 0;
    if (present(UNIFORM_P_MATRIX)) usedFlags_ |= FLAG_P_MATRIX;
    if (present(UNIFORM_MV_MATRIX)) usedFlags_ |= FLAG_MV_MATRIX;
    if (present(UNIFORM_MVP_MATRIX)) usedFlags_ |= FLAG_MVP_MATRIX;
    if (present(UNIFORM_NORMAL_MATRIX)) usedFlags_ |= FLAG_NORMAL_MATRIX;
    // One flag covers all three time vectors. If only some are declared, the absent ones keep
    // location -1 and their setters do nothing.
    if (present(UNIFORM_TIME) || present(UNIFORM_SIN_TIME) || present(UNIFORM_COS_TIME))
        usedFlags_ |= FLAG_TIME;
    if (present(UNIFORM_RANDOM01)) usedFlags_ |= FLAG_RANDOM01;

    // glUniform writes to the current program, so use() must come before the sampler assignments.
    // Each sampler is pointed at its own unit: EM_Texture2, if present, gets unit 2.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        const int32_t location = builtInUniforms_[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

// Goes through GL::useProgram rather than calling glUseProgram directly.
void GLProgram::use() {
    GL::useProgram(program_);
}

// Uses the model-view top of the current frame context as mv.
void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(FrameContext::current()->getMatrix(MatrixStackKind::MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    // A program that declares none of these built-ins never touches the frame context.
    if (usedFlags_ == 0) return;
    const FrameContext* frame = FrameContext::current();
    const Mat4& projection = frame->getMatrix(MatrixStackKind::PROJECTION);

    if (usedFlags_ & FLAG_P_MATRIX)
        setUniformLocationWithMatrix4fv(builtInUniforms_[UNIFORM_P_MATRIX], projection.m, 1);
    if (usedFlags_ & FLAG_MV_MATRIX)
        setUniformLocationWithMatrix4fv(builtInUniforms_[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (usedFlags_ & FLAG_MVP_MATRIX) {
        // Projection is on the left, so a vertex is transformed by the model-view first.
        const Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(builtInUniforms_[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
    if (usedFlags_ & FLAG_NORMAL_MATRIX) {
        // Normals ignore translation; the inverse transpose keeps them
        // perpendicular under non-uniform scale.
        Mat4 linear = modelView;
        // Mat4 is column-major, so m[12..14] is the translation column.
        linear.m[12] = linear.m[13] = linear.m[14] = 0.0f;
        const Mat4 normal = linear.getInversed().getTransposed();
        // Indices 0-2, 4-6 and 8-10 are the first three rows of the first three columns, i.e. the
        // upper-left 3x3 block, kept in column-major order.
        const float normalMatrix[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                       normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformLocationWithMatrix3fv(builtInUniforms_[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }
    if (usedFlags_ & FLAG_TIME) {
        // Seconds of animation time: frames drawn times the frame interval.
        const float t = static_cast<float>(frame->getTotalFrames() * frame->getAnimationInterval());
        // With t = 2: EM_Time = (0.2, 2, 4, 8); EM_SinTime = (0.25, 0.5, 1, sin 2); EM_CosTime =
        // (0.25, 0.5, 1, cos 2).
        setUniformLocationWith4f(builtInUniforms_[UNIFORM_TIME], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformLocationWith4f(builtInUniforms_[UNIFORM_SIN_TIME], t / 8.0f, t / 4.0f, t / 2.0f,
                                 std::sin(t));
        setUniformLocationWith4f(builtInUniforms_[UNIFORM_COS_TIME], t / 8.0f, t / 4.0f, t / 2.0f,
                                 std::cos(t));
    }
    // Four fresh draws on every call, so the value cache will rarely skip this upload.
    if (usedFlags_ & FLAG_RANDOM01) {
        const float r0 = randomUnit();
        const float r1 = randomUnit();
        const float r2 = randomUnit();
        const float r3 = randomUnit();
        setUniformLocationWith4f(builtInUniforms_[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// Looks only at the map built by parseUniforms, so EM_ uniforms are never found here.
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = userUniforms_.find(name);
    return it == userUniforms_.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = vertexAttribs_.find(name);
    return it == vertexAttribs_.end() ? nullptr : &it->second;
}

int32_t GLProgram::getUniformLocation(const std::string& name) const {
    return getUniformLocation(name.c_str());
}

// Queries GL directly rather than the map, so it finds EM_ names and uniforms that were never
// parsed. Returns -1 before init.
int32_t GLProgram::getUniformLocation(const char* name) const {
    if (!name || program_ == 0) return -1;
    return glGetUniformLocation(program_, name);
}

// An out-of-range slot returns -1 instead of reading past the array.
int32_t GLProgram::getBuiltinUniformLocation(int slot) const {
    if (slot < 0 || slot >= UNIFORM_MAX) return -1;
    return builtInUniforms_[slot];
}

// If attributeName is one of the fixed names, link's later predefined binding for that name takes
// its place.
void GLProgram::bindAttribLocation(const std::string& attributeName, uint32_t index) {
    glBindAttribLocation(program_, index, attributeName.c_str());
}

// The cache is keyed by location within this program only. Trace: a first 4f at location 3 stores
// 16 bytes and uploads. Sending the same four floats again compares equal and skips GL. A 64-byte
// matrix at that location then replaces the block with the larger size. A later shorter value
// compares and overwrites only its own leading bytes.
bool GLProgram::updateUniformLocation(int32_t location, const void* data, size_t length) {
    if (location < 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto it = uniformValueCache_.find(location);
    if (it == uniformValueCache_.end()) {
        uniformValueCache_.emplace(location, std::vector<uint8_t>(bytes, bytes + length));
        return true;
    }
    std::vector<uint8_t>& block = it->second;
    if (block.size() < length) {
        block.assign(bytes, bytes + length);
        return true;
    }
    if (std::memcmp(block.data(), bytes, length) == 0) return false;
    std::memcpy(block.data(), bytes, length);
    return true;
}

void GLProgram::setUniformLocationWith1i(int32_t location, int32_t i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(int32_t location, float f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(int32_t location, float f1, float f2) {
    const float floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(int32_t location, float f1, float f2, float f3) {
    const float floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(int32_t location, float f1, float f2, float f3, float f4) {
    const float floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform4f(location, f1, f2, f3, f4);
}

// Sizes are per element: 4 bytes for each float, 12 for each vec3, 16 for each vec4, 36 for each
// mat3 and 64 for each mat4, times count.
void GLProgram::setUniformLocationWith1fv(int32_t location, const float* floats, uint32_t count) {
    if (updateUniformLocation(location, floats, sizeof(float) * count))
        glUniform1fv(location, static_cast<GLsizei>(count), floats);
}

void GLProgram::setUniformLocationWith3fv(int32_t location, const float* floats, uint32_t count) {
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * count))
        glUniform3fv(location, static_cast<GLsizei>(count), floats);
}

void GLProgram::setUniformLocationWith4fv(int32_t location, const float* floats, uint32_t count) {
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * count))
        glUniform4fv(location, static_cast<GLsizei>(count), floats);
}

void GLProgram::setUniformLocationWithMatrix3fv(int32_t location, const float* matrices, uint32_t count) {
    if (updateUniformLocation(location, matrices, sizeof(float) * 9 * count))
        glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
}

void GLProgram::setUniformLocationWithMatrix4fv(int32_t location, const float* matrices, uint32_t count) {
    if (updateUniformLocation(location, matrices, sizeof(float) * 16 * count))
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
}

// Output longer than the 128-byte buffer is cut off by snprintf.
std::string GLProgram::getDescription() const {
    char text[128];
    std::snprintf(text, sizeof(text),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(program_), static_cast<int>(vertShader_),
                  static_cast<int>(fragShader_));
    return text;
}

// The handles are zeroed so a repeat call, or the destructor after link, deletes nothing twice.
void GLProgram::deleteShaders() {
    if (vertShader_) glDeleteShader(vertShader_);
    if (fragShader_) glDeleteShader(fragShader_);
    vertShader_ = 0;
    fragShader_ = 0;
}

} // namespace ember
