#include "ember/graphics/sprites/SpriteFrameCache.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/math/BraceText.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/textures/TextureCache.h"
#include "host/app/ProcessState.h"

#include <cmath>
#include <new>

namespace ember {
namespace {

SpriteFrameCache* instance = nullptr;

constexpr int kInitialRoom = 20;

// Missing keys read as NONE, which converts to 0, false or "".
const Value& entry(const ValueMap& map, const char* key) {
    auto found = map.find(key);
    return found == map.end() ? Value::Null : found->second;
}

float number(const ValueMap& map, const char* key) {
    return entry(map, key).asFloat();
}

// Absolute value taken in float: an int at INT_MIN has no int magnitude.
float magnitude(const ValueMap& map, const char* key) {
    return std::fabs(static_cast<float>(entry(map, key).asInt()));
}

std::string text(const ValueMap& map, const char* key) {
    return entry(map, key).asString();
}

bool flag(const ValueMap& map, const char* key) {
    return entry(map, key).asBool();
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!instance) {
        instance = new (std::nothrow) SpriteFrameCache();
        if (instance) host::ProcessState::add("ember.SpriteFrameCache", &SpriteFrameCache::destroyInstance);
    }
    return instance;
}

void SpriteFrameCache::destroyInstance() {
    host::ProcessState::remove("ember.SpriteFrameCache");
    SpriteFrameCache* dying = instance;
    instance = nullptr;
    if (dying) dying->release();
}

SpriteFrameCache::SpriteFrameCache() {
    spriteFrames_.max_load_factor(1.0f);
    spriteFrames_.reserve(kInitialRoom);
    spriteFramesAliases_.max_load_factor(1.0f);
    spriteFramesAliases_.reserve(kInitialRoom);
}

SpriteFrameCache::~SpriteFrameCache() = default;

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) {
        log("SpriteFrameCache: sprite sheet %s not found", plist.c_str());
        return;
    }
    if (loadedFileNames_.count(plist)) return;

    ValueMap dictionary = files->getValueMapFromFile(fullPath);
    if (dictionary.empty()) {
        // Not recorded as loaded, so a repaired file is read at the next call.
        log("SpriteFrameCache: sprite sheet %s cannot be read", plist.c_str());
        return;
    }

    std::string texturePath;
    auto metadata = dictionary.find("metadata");
    if (metadata != dictionary.end()) {
        const std::string name = text(metadata->second.asValueMap(), "textureFileName");
        if (!name.empty()) texturePath = files->fullPathFromRelativeFile(name, plist);
    }
    if (texturePath.empty()) {
        texturePath = plist;
        const size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) texturePath.erase(dot);
        texturePath += ".png";
    }

    const FrameContext* frame = FrameContext::current();
    TextureCache* textures = frame ? frame->getTextureCache() : nullptr;
    // A texture that cannot be loaded was reported by the texture cache.
    Texture2D* texture = textures ? textures->addImage(texturePath) : nullptr;
    if (!texture) return;
    addSpriteFramesWithDictionary(dictionary, texture);
    loadedFileNames_.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const Value& frames = entry(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP) return;
    int format = 0;
    auto metadata = dictionary.find("metadata");
    if (metadata != dictionary.end()) format = entry(metadata->second.asValueMap(), "format").asInt();
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: sprite sheet format %d is not supported", format);
        return;
    }

    for (const auto& [name, frame] : frames.asValueMap()) {
        if (spriteFrames_.contains(name)) continue;
        if (frame.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame %s is not a dictionary", name.c_str());
            continue;
        }
        addFrame(name, frame.asValueMap(), format, texture);
    }
}

void SpriteFrameCache::addFrame(const std::string& name, const ValueMap& frame, int format,
                                Texture2D* texture) {
    Rect rect;
    Vec2 offset;
    Size untrimmedSize;
    bool rotated = false;
    switch (format) {
    case 0:
        rect = Rect(number(frame, "x"), number(frame, "y"), number(frame, "width"), number(frame, "height"));
        offset = Vec2(number(frame, "offsetX"), number(frame, "offsetY"));
        untrimmedSize = Size(magnitude(frame, "originalWidth"), magnitude(frame, "originalHeight"));
        break;
    case 1:
    case 2:
        rect = rectFromString(text(frame, "frame"));
        rotated = format == 2 && flag(frame, "rotated");
        offset = pointFromString(text(frame, "offset"));
        untrimmedSize = sizeFromString(text(frame, "sourceSize"));
        break;
    case 3: {
        for (const Value& alias : entry(frame, "aliases").asValueVector()) {
            if (alias.getType() == Value::Type::STRING) spriteFramesAliases_[alias.asString()] = Value(name);
        }
        const Size size = sizeFromString(text(frame, "spriteSize"));
        const Rect textureRect = rectFromString(text(frame, "textureRect"));
        rect = Rect(textureRect.origin.x, textureRect.origin.y, size.width, size.height);
        offset = pointFromString(text(frame, "spriteOffset"));
        untrimmedSize = sizeFromString(text(frame, "spriteSourceSize"));
        rotated = flag(frame, "textureRotated");
        break;
    }
    default:
        return;
    }
    if (SpriteFrame* made = SpriteFrame::create(texture, rect, rotated, offset, untrimmedSize))
        spriteFrames_.insert(name, made);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    if (SpriteFrame* frame = spriteFrames_.at(name)) return frame;
    auto alias = spriteFramesAliases_.find(name);
    if (alias == spriteFramesAliases_.end()) return nullptr;
    const std::string key = alias->second.asString();
    return key.empty() ? nullptr : spriteFrames_.at(key);
}

void SpriteFrameCache::removeSpriteFrames() {
    spriteFrames_.clear();
    spriteFramesAliases_.clear();
    loadedFileNames_.clear();
}

} // namespace ember
