/*
 * Keeps one process-wide map from key to GL program and fills it lazily from a fixed table of
 * built-in shader pairs. getGLProgram answers from the map first. Otherwise it looks the key up in
 * the table and, only while a GL context is current, builds the program through buildBuiltin.
 * buildBuiltin tries the binary cache under an identity string, else compiles, links and saves the
 * result there. The caller's current program is read before building and restored after. The light
 * defines are computed once per cache and prepended to every lit program.
 */
#include "ember/graphics/shaders/GLProgramCache.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/shaders/ProgramBinaryCache.h"
#include "ember/graphics/shaders/ShaderSources.h"
#include "host/app/ProcessState.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace ember {

namespace {

// Made by getInstance; destroyInstance unregisters it and hands it to safeRelease.
GLProgramCache* instance = nullptr;

// One row of the built-in table; key is both the lookup key and the name under which the binary
// cache stores the program.
struct BuiltinProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
    bool lit; // needs the light-count defines in front of both sources
};

// In loading order.
const BuiltinProgram BUILTIN_PROGRAMS[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::POSITION_TEXTURE_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::POSITION_TEXTURE_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR, shaders::POSITION_COLOR_VERT, shaders::POSITION_COLOR_FRAG,
     false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, shaders::POSITION_COLOR_TEX_AS_POINTSIZE_VERT,
     shaders::POSITION_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, shaders::POSITION_COLOR_NO_MVP_VERT,
     shaders::POSITION_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, shaders::POSITION_TEXTURE_VERT, shaders::POSITION_TEXTURE_FRAG,
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, shaders::POSITION_TEXTURE_U_COLOR_VERT,
     shaders::POSITION_TEXTURE_U_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::POSITION_TEXTURE_A8_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, shaders::POSITION_U_COLOR_VERT, shaders::POSITION_U_COLOR_FRAG,
     false},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, shaders::POSITION_LENGTH_TEXTURE_COLOR_VERT,
     shaders::POSITION_LENGTH_TEXTURE_COLOR_FRAG, false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::LABEL_DISTANCE_FIELD_NORMAL_FRAG, false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::LABEL_DISTANCE_FIELD_GLOW_FRAG, false},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, shaders::POSITION_TEXTURE_COLOR_VERT, shaders::LABEL_NORMAL_FRAG,
     false},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, shaders::POSITION_TEXTURE_COLOR_VERT, shaders::LABEL_OUTLINE_FRAG,
     false},
    {GLProgram::SHADER_3D_POSITION, shaders::POSITION_3D_VERT, shaders::COLOR_3D_FRAG, false},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, shaders::POSITION_3D_VERT, shaders::COLOR_TEXTURE_3D_FRAG, false},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, shaders::SKIN_POSITION_TEXTURE_3D_VERT,
     shaders::COLOR_TEXTURE_3D_FRAG, false},
    {GLProgram::SHADER_3D_POSITION_NORMAL, shaders::POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_3D_FRAG, true},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, shaders::POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_TEXTURE_3D_FRAG, true},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, shaders::SKIN_POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_TEXTURE_3D_FRAG, true},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, shaders::PARTICLE_3D_VERT, shaders::PARTICLE_COLOR_3D_FRAG, false},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, shaders::PARTICLE_3D_VERT, shaders::PARTICLE_TEXTURE_3D_FRAG,
     false},
};

// Formats the three configured light limits as preprocessor defines. With limits 1, 1 and 1 the
// text is "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n#define
// MAX_SPOT_LIGHT_NUM 1 \n". Text longer than the 192-byte buffer is cut off by snprintf.
std::string lightDefines() {
    const Configuration* config = Configuration::getInstance();
    char text[192];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n"
                  "#define MAX_SPOT_LIGHT_NUM %d \n",
                  config->getMaxDirectionalLightCount(), config->getMaxPointLightCount(),
                  config->getMaxSpotLightCount());
    // Copied into the std::string before the stack buffer goes out of scope.
    return text;
}

// glGetString can return null; mapping that to "" keeps the std::string constructions in
// binaryIdentity from ever receiving a null pointer.
const char* glText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// Everything a built-in's binary depends on: the texts compiled, the extra
// attribute binding, and the driver.
std::string binaryIdentity(const BuiltinProgram& builtin, const std::string& vertex,
                           const std::string& fragment, bool bindsVertexName) {
    // The key comes first, then each part behind a NUL separator, so neighbouring parts cannot run
    // together: "ab"+"c" and "a"+"bc" give different identities. Changing any source text, the
    // attribute binding or any driver string changes the identity.
    std::string identity = builtin.key;
    for (const std::string& part :
         {GLProgram::compiledText(GL_VERTEX_SHADER, vertex.c_str()),
          GLProgram::compiledText(GL_FRAGMENT_SHADER, fragment.c_str()),
          std::string(bindsVertexName ? "aVertex=0" : ""), std::string(glText(GL_VENDOR)),
          std::string(glText(GL_RENDERER)), std::string(glText(GL_VERSION)),
          std::string(glText(GL_SHADING_LANGUAGE_VERSION))}) {
        // std::string stores the '\0' as an ordinary character, so it does not end the identity.
        identity += '\0';
        identity += part;
    }
    return identity;
}

// A new program for a built-in: from the binary cache when it holds one
// made from the same sources, else compiled (and then stored there). Null
// when none can be allocated. Kept even when broken, so the key still
// answers; it draws nothing.
GLProgram* buildBuiltin(const BuiltinProgram& builtin, const std::string& defines) {
    // nothrow new yields null on allocation failure instead of throwing; the caller then stores
    // nothing.
    auto* program = new (std::nothrow) GLProgram();
    if (!program) return nullptr;
    // Only lit programs get the defines, placed in front of both stages; all others compile their
    // sources unchanged.
    const std::string vertex = builtin.lit ? defines + builtin.vertex : std::string(builtin.vertex);
    const std::string fragment = builtin.lit ? defines + builtin.fragment : std::string(builtin.fragment);
    // Only this key binds aVertex to the position slot; the binding is part of the identity
    // because a stored binary carries it.
    const bool bindsVertexName = std::strcmp(builtin.key, GLProgram::SHADER_NAME_POSITION_U_COLOR) == 0;
    // An empty folder turns the binary cache off; the identity, with its glGetString calls, is
    // then never built.
    const bool cached = !ProgramBinaryCache::getFolder().empty();
    const std::string identity = cached ? binaryIdentity(builtin, vertex, fragment, bindsVertexName) : "";
    if (cached && ProgramBinaryCache::load(program, builtin.key, identity)) {
        // A program loaded from a binary still needs its uniform locations looked up before use.
        program->updateUniforms();
        return program;
    }
    // The attribute binding must come before link, since GL applies it only at the next link. Link
    // runs even when compiling failed, and built stays false if either step fails.
    bool built = program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    if (bindsVertexName) program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    built = program->link() && built;
    // Runs for broken programs too, so callers get a program whose uniform setters have run their
    // lookup.
    program->updateUniforms();
    if (!built) {
        log("GLProgramCache: the built-in program \"%s\" failed to build", builtin.key);
    } else if (cached) {
        // Only programs that built are saved, so a failed build is never served from the binary
        // cache.
        ProgramBinaryCache::save(program, builtin.key, identity);
    }
    return program;
}

// Linear scan of the table; null for any key that is not a built-in.
const BuiltinProgram* findBuiltin(const std::string& key) {
    for (const BuiltinProgram& builtin : BUILTIN_PROGRAMS) {
        if (key == builtin.key) return &builtin;
    }
    return nullptr;
}

// Programs compiled without a context would be kept broken for good, so the
// built-ins wait until one is current (nodes may be made before).
bool contextIsCurrent() {
    // A null version string is taken to mean no context is current.
    return glGetString(GL_VERSION) != nullptr;
}

} // namespace

// Lazy singleton. Teardown is registered with the process state only when allocation succeeded.
// After a failure null is returned, and the next call tries again.
GLProgramCache* GLProgramCache::getInstance() {
    if (!instance) {
        instance = new (std::nothrow) GLProgramCache();
        if (instance) host::ProcessState::add("ember.GLProgramCache", &GLProgramCache::destroyInstance);
    }
    return instance;
}

void GLProgramCache::destroyInstance() {
    host::ProcessState::remove("ember.GLProgramCache");
    safeRelease(instance);
}

// Drops the one reference held per entry: the creation reference from getGLProgram or the retain
// from addGLProgram.
GLProgramCache::~GLProgramCache() {
    for (auto& entry : programs_)
        entry.second->release();
}

// Builds in table order. Keys already in the map keep their program. Without a current context
// every lookup returns null and nothing is stored.
void GLProgramCache::loadDefaultGLPrograms() {
    for (const BuiltinProgram& builtin : BUILTIN_PROGRAMS)
        getGLProgram(builtin.key);
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    // The map is checked first, so a program added under a built-in key replaces that built-in.
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second;
    const BuiltinProgram* builtin = findBuiltin(key);
    // Nothing is stored on this path, so a built-in asked for before a context exists is built at
    // a later request.
    if (!builtin || !contextIsCurrent()) return nullptr;
    // The defines text always begins with "\n", so it is never empty once computed; the
    // configuration is read only once per cache.
    if (lightDefines_.empty()) lightDefines_ = lightDefines();
    // Building makes the new program current; a caller between its own use
    // and draw must find its program still current afterwards.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    GLProgram* program = buildBuiltin(*builtin, lightDefines_);
    // A program deleted while current is gone once another is made current.
    if (current == 0 || glIsProgram(static_cast<GLuint>(current)))
        GL::useProgram(static_cast<uint32_t>(current));
    // Stored even when broken, under the table's key.
    if (program) programs_.emplace(builtin->key, program); // takes the creation reference
    return program;
}

// Retaining before releasing the old entry matters when the same program is added again under its
// own key: its count goes up and back down instead of reaching zero.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (!program) return;
    program->retain();
    auto it = programs_.find(key);
    if (it != programs_.end()) {
        it->second->release();
        it->second = program;
    } else {
        programs_.emplace(key, program);
    }
}

} // namespace ember
