/*
 * Keeps the engine's settings and the GPU's capabilities in one process-wide instance that is made
 * on first use. getInstance builds it and runs init, which fills the "ember.*" entries, then
 * registers destroyInstance with the process state so teardown can release it. setGPUInfo copies
 * what the graphics layer read from GL into two places: the information map and the typed fields.
 * The capability flags come from the stored extension text through checkForGLExtension. getValue,
 * setValue and getInfo all read or write that same map.
 */
#include "ember/foundation/config/Configuration.h"

#include "ember/foundation/base/Version.h"
#include "host/app/ProcessState.h"

#include <new>

namespace ember {

namespace {
Configuration* sharedConfiguration = nullptr;
} // namespace

Configuration* Configuration::getInstance() {
    if (!sharedConfiguration) {
        // A failed allocation or a failed init leaves the pointer null, so the next call tries
        // again.
        sharedConfiguration = new (std::nothrow) Configuration();
        if (sharedConfiguration && !sharedConfiguration->init()) {
            delete sharedConfiguration;
            sharedConfiguration = nullptr;
        }
        // The process state is told about the instance only when one exists.
        if (sharedConfiguration)
            host::ProcessState::add("ember.Configuration", &Configuration::destroyInstance);
    }
    return sharedConfiguration;
}

void Configuration::destroyInstance() {
    // Drops the registration that getInstance added before releasing the instance.
    host::ProcessState::remove("ember.Configuration");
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

void Configuration::setGPUInfo(const GPUInfo& info) {
    infoMap_["gl.vendor"] = Value(info.vendor);
    infoMap_["gl.renderer"] = Value(info.renderer);
    infoMap_["gl.version"] = Value(info.version);

    // These must be stored before any extension check, because checkForGLExtension reads both
    // fields. Moved lower, the flags would be tested against the previous text, or against none.
    hasExtensionText_ = info.hasExtensions;
    extensionText_ = info.hasExtensions ? info.extensions : "";

    maxTextureSize_ = info.maxTextureSize;
    infoMap_["gl.max_texture_size"] = Value(maxTextureSize_);
    maxTextureUnits_ = info.maxTextureUnits;
    infoMap_["gl.max_texture_units"] = Value(maxTextureUnits_);
    maxSamples_ = info.maxSamples;
    infoMap_["gl.max_samples_allowed"] = Value(maxSamples_);

    supportsETC1_ = recordExtension("GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1");
    supportsS3TC_ = recordExtension("GL_EXT_texture_compression_s3tc", "gl.supports_S3TC");
    supportsATITC_ = recordExtension("GL_AMD_compressed_ATC_texture", "gl.supports_ATITC");
    supportsPVRTC_ = recordExtension("GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC");
    // Set to true whatever the extension text lists.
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
    // The test finds the name anywhere in the text, so this short name matches any listed
    // extension that contains it, such as GL_OES_vertex_array_object.
    supportsShareableVAO_ = recordExtension("vertex_array_object", "gl.supports_vertex_array_object");
}

bool Configuration::recordExtension(const char* extension, const char* infoKey) {
    bool supported = checkForGLExtension(extension);
    infoMap_[infoKey] = Value(supported);
    return supported;
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    // An extension text that was never reported makes every lookup false, even for an empty name.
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
    // Wraps a copy of the whole map in a MAP value so its indented rendering can be reused.
    return Value(infoMap_).getDescription();
}

} // namespace ember
