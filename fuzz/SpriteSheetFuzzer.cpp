// libFuzzer entry: a sprite sheet's property-list bytes parsed by the file
// service and handed to the sprite-frame cache, as addSpriteFramesWithFile
// does once its texture is loaded.
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/Value.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
    // No GL here: a texture that was never uploaded stands in for the sheet's.
    static ember::Texture2D* texture = new ember::Texture2D();
    const ember::ValueMap sheet = ember::FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(data), static_cast<int>(size));
    ember::SpriteFrameCache* cache = ember::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(sheet, texture);
    // Names and aliases resolve to frames that answer for their geometry.
    auto frames = sheet.find("frames");
    if (frames != sheet.end() && frames->second.getType() == ember::Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            if (ember::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first)) {
                static_cast<void>(frame->getRect());
                static_cast<void>(frame->getOffset());
            }
        }
    }
    cache->removeSpriteFrames();
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
