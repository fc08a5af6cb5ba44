#include "ember/graphics/shaders/GLProgramCache.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/shaders/ShaderSources.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace ember {

namespace {

GLProgramCache* instance = nullptr;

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

std::string lightDefines() {
    const Configuration* config = Configuration::getInstance();
    char text[192];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n"
                  "#define MAX_SPOT_LIGHT_NUM %d \n",
                  config->getMaxDirectionalLightCount(), config->getMaxPointLightCount(),
                  config->getMaxSpotLightCount());
    return text;
}

// A new program from a built-in's sources, or null when none can be
// allocated. Kept even when broken, so the key still answers; it draws
// nothing.
GLProgram* buildBuiltin(const BuiltinProgram& builtin, const std::string& defines) {
    auto* program = new (std::nothrow) GLProgram();
    if (!program) return nullptr;
    bool built;
    if (builtin.lit) {
        built = program->initWithByteArrays((defines + builtin.vertex).c_str(),
                                            (defines + builtin.fragment).c_str());
    } else {
        built = program->initWithByteArrays(builtin.vertex, builtin.fragment);
    }
    if (std::strcmp(builtin.key, GLProgram::SHADER_NAME_POSITION_U_COLOR) == 0)
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    built = program->link() && built;
    program->updateUniforms();
    if (!built) log("GLProgramCache: the built-in program \"%s\" failed to build", builtin.key);
    return program;
}

const BuiltinProgram* findBuiltin(const std::string& key) {
    for (const BuiltinProgram& builtin : BUILTIN_PROGRAMS) {
        if (key == builtin.key) return &builtin;
    }
    return nullptr;
}

// Programs compiled without a context would be kept broken for good, so the
// built-ins wait until one is current (nodes may be made before).
bool contextIsCurrent() {
    return glGetString(GL_VERSION) != nullptr;
}

} // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (!instance) instance = new (std::nothrow) GLProgramCache();
    return instance;
}

void GLProgramCache::destroyInstance() {
    safeRelease(instance);
}

GLProgramCache::~GLProgramCache() {
    for (auto& entry : programs_)
        entry.second->release();
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (const BuiltinProgram& builtin : BUILTIN_PROGRAMS)
        getGLProgram(builtin.key);
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second;
    const BuiltinProgram* builtin = findBuiltin(key);
    if (!builtin || !contextIsCurrent()) return nullptr;
    if (lightDefines_.empty()) lightDefines_ = lightDefines();
    // Building makes the new program current; a caller between its own use
    // and draw must find its program still current afterwards.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    GLProgram* program = buildBuiltin(*builtin, lightDefines_);
    // A program deleted while current is gone once another is made current.
    if (current == 0 || glIsProgram(static_cast<GLuint>(current)))
        GL::useProgram(static_cast<uint32_t>(current));
    if (program) programs_.emplace(builtin->key, program); // takes the creation reference
    return program;
}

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
