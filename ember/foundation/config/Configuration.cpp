#include "ember/foundation/config/Configuration.h"

#include "ember/foundation/base/Version.h"
#include "ember/foundation/debug/Log.h"

#include <GLES2/gl2.h>

#include <new>

namespace ember {

namespace {
Configuration* sharedConfiguration = nullptr;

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

Configuration* Configuration::getInstance() {
    if (!sharedConfiguration) {
        sharedConfiguration = new (std::nothrow) Configuration();
        if (sharedConfiguration && !sharedConfiguration->init()) {
            delete sharedConfiguration;
            sharedConfiguration = nullptr;
        }
    }
    return sharedConfiguration;
}

void Configuration::destroyInstance() {
    safeRelease(sharedConfiguration);
}

Configuration::~Configuration() = default;

bool Configuration::init() {
    infoMap_["ember.version"] = Value(engineVersion());
    infoMap_["ember.compiled_with_profiler"] = Value(false);
    infoMap_["ember.compiled_with_gl_state_cache"] = Value(true);
    infoMap_["ember.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo() {
    // With the dispatch library no context means every GL query is a no-op;
    // a version text proves one is current, whichever window system made it.
    if (!glGetString(GL_VERSION)) {
        log("Configuration: no current GL context, GPU information not gathered");
        return;
    }

    infoMap_["gl.vendor"] = Value(glText(GL_VENDOR));
    infoMap_["gl.renderer"] = Value(glText(GL_RENDERER));
    infoMap_["gl.version"] = Value(glText(GL_VERSION));

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    hasExtensionText_ = extensions != nullptr;
    extensionText_ = hasExtensionText_ ? reinterpret_cast<const char*>(extensions) : "";

    maxTextureSize_ = glInteger(GL_MAX_TEXTURE_SIZE);
    infoMap_["gl.max_texture_size"] = Value(maxTextureSize_);
    maxTextureUnits_ = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    infoMap_["gl.max_texture_units"] = Value(maxTextureUnits_);
    maxSamples_ = glInteger(maxSamplesEnum);
    infoMap_["gl.max_samples_allowed"] = Value(maxSamples_);
    // A GL ES 2 context rejects the samples query; drop that error so the
    // next caller checking glGetError does not inherit it. Bounded: a lost
    // context may keep reporting.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }

    supportsETC1_ = recordExtension("GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1");
    supportsS3TC_ = recordExtension("GL_EXT_texture_compression_s3tc", "gl.supports_S3TC");
    supportsATITC_ = recordExtension("GL_AMD_compressed_ATC_texture", "gl.supports_ATITC");
    supportsPVRTC_ = recordExtension("GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC");
    supportsNPOT_ = true;
    infoMap_["gl.supports_NPOT"] = Value(supportsNPOT_);
    // BGRA textures are offered under a vendor name or the common one (Mesa
    // lists only the latter).
    supportsBGRA8888_ = checkForGLExtension("GL_IMG_texture_format_BGRA888") ||
                        checkForGLExtension("GL_EXT_texture_format_BGRA8888") ||
                        checkForGLExtension("GL_APPLE_texture_format_BGRA8888");
    infoMap_["gl.supports_BGRA8888"] = Value(supportsBGRA8888_);
    supportsDiscardFramebuffer_ =
        recordExtension("GL_EXT_discard_framebuffer", "gl.supports_discard_framebuffer");
    supportsShareableVAO_ = recordExtension("vertex_array_object", "gl.supports_vertex_array_object");
}

bool Configuration::recordExtension(const char* extension, const char* infoKey) {
    bool supported = checkForGLExtension(extension);
    infoMap_[infoKey] = Value(supported);
    return supported;
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return hasExtensionText_ && extensionText_.find(searchName) != std::string::npos;
}

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto found = infoMap_.find(key);
    return found != infoMap_.end() ? found->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) {
    infoMap_[key] = value;
}

std::string Configuration::getInfo() const {
    return Value(infoMap_).getDescription();
}

} // namespace ember
