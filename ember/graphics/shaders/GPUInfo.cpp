#include "ember/graphics/shaders/GPUInfo.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"

#include <GLES2/gl2.h>

#include <string>

namespace ember {

namespace {
// Not a GL ES 2 core enum; GL ES 3 contexts answer it.
constexpr GLenum maxSamplesEnum = 0x8D57;

std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

int glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
} // namespace

void gatherGPUInfo(Configuration* config) {
    if (!config) return;
    // With the dispatch library no context means every GL query is a no-op;
    // a version text proves one is current, whichever window system made it.
    if (!glGetString(GL_VERSION)) {
        log("Configuration: no current GL context, GPU information not gathered");
        return;
    }

    GPUInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    info.hasExtensions = extensions != nullptr;
    if (extensions) info.extensions = reinterpret_cast<const char*>(extensions);
    info.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    info.maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    info.maxSamples = glInteger(maxSamplesEnum);
    // A GL ES 2 context rejects the samples query; drop that error so the
    // next caller checking glGetError does not inherit it. Bounded: a lost
    // context may keep reporting.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    config->setGPUInfo(info);
}

} // namespace ember
