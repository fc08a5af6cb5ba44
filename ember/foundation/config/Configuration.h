#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Value.h"

#include <string>

namespace ember {

// What the graphics layer reads from a GL context (gatherGPUInfo in
// GPUInfo.h); the configuration keeps no GL of its own.
struct GPUInfo {
    std::string vendor;
    std::string renderer;
    std::string version;
    bool hasExtensions = false;
    std::string extensions;
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    int maxSamples = 0;
};

// The engine's settings and the GPU's capabilities. The "ember.*" entries are
// filled at creation; GPU entries and flags only once the director has a GL
// view (gatherGPUInfo). Before that every flag is false and every limit 0.
class Configuration : public Ref {
public:
    // Made on first use and owned by the process-wide pointer (never
    // autoreleased).
    static Configuration* getInstance();
    // Releases the singleton; the director's destructor calls it.
    static void destroyInstance();

    ~Configuration() override;

    // Stores vendor, renderer, version, limits and extensions as entries and
    // derives the capability flags from the extension text.
    void setGPUInfo(const GPUInfo& info);

    // Whether the extension text is known and contains the name anywhere
    // (a substring test, not a whole-word match).
    bool checkForGLExtension(const std::string& searchName) const;

    // A copy of the entry under the key, or of the default when absent.
    Value getValue(const std::string& key, const Value& defaultValue = Value()) const;
    // Stores an entry; nothing reads settings from a file, so this is how a
    // test (or the console) changes one.
    void setValue(const std::string& key, const Value& value);

    // The whole information map as a MAP value's description text.
    std::string getInfo() const;

    int getMaxTextureSize() const { return maxTextureSize_; }
    int getMaxTextureUnits() const { return maxTextureUnits_; }
    int getMaxSamplesAllowed() const { return maxSamples_; }
    bool supportsNPOT() const { return supportsNPOT_; }
    bool supportsPVRTC() const { return supportsPVRTC_; }
    // Always false on this platform, whatever the GL lists.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return supportsS3TC_; }
    bool supportsATITC() const { return supportsATITC_; }
    bool supportsBGRA8888() const { return supportsBGRA8888_; }
    bool supportsDiscardFramebuffer() const { return supportsDiscardFramebuffer_; }
    bool supportsShareableVAO() const { return supportsShareableVAO_; }
    int getMaxDirectionalLightCount() const { return maxDirectionalLights_; }
    int getMaxPointLightCount() const { return maxPointLights_; }
    int getMaxSpotLightCount() const { return maxSpotLights_; }

private:
    Configuration() = default;
    bool init();
    // Checks one extension and records the flag under its information key.
    bool recordExtension(const char* extension, const char* infoKey);

    int maxTextureSize_ = 0;
    bool supportsPVRTC_ = false;
    bool supportsETC1_ = false;
    bool supportsS3TC_ = false;
    bool supportsATITC_ = false;
    bool supportsNPOT_ = false;
    bool supportsBGRA8888_ = false;
    bool supportsDiscardFramebuffer_ = false;
    bool supportsShareableVAO_ = false;
    int maxSamples_ = 0;
    int maxTextureUnits_ = 0;
    // Copied from the GL, so it outlives the context that reported it.
    std::string extensionText_;
    bool hasExtensionText_ = false;
    int maxDirectionalLights_ = 1;
    int maxPointLights_ = 1;
    int maxSpotLights_ = 1;
    ValueMap infoMap_;
};

} // namespace ember
