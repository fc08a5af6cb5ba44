/*
 * Keeps one process-wide table of sprite frames by name, filled from parsed sprite-sheet property
 * lists. A sheet file is found and read through FileUtils, and its texture is loaded through the
 * current frame context's texture cache. addSpriteFrames then checks the sheet's format and passes
 * each new frame entry to addFrame, which parses it, clips it to the texture and stores a
 * SpriteFrame. Format 3 entries also add aliases, which getSpriteFrameByName tries when a name is
 * not found. Two sets ensure each sheet name loads once and each misfit frame is logged once.
 */
#include "ember/graphics/sprites/SpriteFrameCache.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/math/BraceText.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "host/app/ProcessState.h"

#include <algorithm>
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
    // A negative original size, such as an originalWidth of -64, is read as 64.
    return std::fabs(static_cast<float>(entry(map, key).asInt()));
}

std::string text(const ValueMap& map, const char* key) {
    return entry(map, key).asString();
}

bool flag(const ValueMap& map, const char* key) {
    return entry(map, key).asBool();
}

// Cuts a frame's rectangle (texture pixels; width and height of the unrotated
// image) down to the part that lies on a texture of width x height pixels.
// The offset moves by half of what is cut on each side, so what is left is
// drawn where it was. A size below zero or a value that is not a number
// leaves nothing. False when the rectangle was not wholly on the texture.
bool clipToTexture(Rect& rect, bool rotated, Vec2& offset, float width, float height) {
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    // When rotated is set, the image's height runs along the texture's x axis, so width and height
    // are swapped before any test.
    const float wide = rotated ? rect.size.height : rect.size.width; // along the texture's x
    const float high = rotated ? rect.size.width : rect.size.height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(wide) || !std::isfinite(high) || wide < 0 ||
        high < 0) {
        // Finite coordinates are clamped onto the texture and the size drops to zero, so the frame
        // keeps a position but draws nothing.
        rect = Rect(std::isfinite(x) ? std::clamp(x, 0.0f, width) : 0.0f,
                    std::isfinite(y) ? std::clamp(y, 0.0f, height) : 0.0f, 0, 0);
        return false;
    }
    if (x >= 0 && y >= 0 && x + wide <= width && y + high <= height) return true;
    const float left = std::clamp(x, 0.0f, width);
    const float top = std::clamp(y, 0.0f, height);
    // Each far edge is clamped to be no lower than its near edge, so right >= left and bottom >=
    // top. A rectangle wholly off the texture therefore ends with zero size and an unchanged
    // offset.
    const float right = std::clamp(x + wide, left, width);
    const float bottom = std::clamp(y + high, top, height);
    if (right > left && bottom > top) {
        // Cut from each side of the texture's rectangle, then from the image's.
        const float cutLeft = left - x, cutRight = x + wide - right;
        const float cutTop = top - y, cutBottom = y + high - bottom;
        const float imageLeft = rotated ? cutTop : cutLeft;
        const float imageRight = rotated ? cutBottom : cutRight;
        const float imageTop = rotated ? cutRight : cutTop;
        const float imageBottom = rotated ? cutLeft : cutBottom;
        // Example, unrotated, on a 16 x 16 texture: x of -4 with width 20 gives cutLeft 4 and
        // cutRight 0. offset.x grows by 2, and the rect becomes 0, 0, 16 wide. The kept part's
        // centre moves from 6 to 8, which is the same shift.
        offset.x += (imageLeft - imageRight) / 2;
        // Offset y counts bottom cuts as positive and top cuts as negative: cutting 6 from the
        // image's bottom adds 3.
        offset.y += (imageBottom - imageTop) / 2;
    }
    rect =
        rotated ? Rect(left, top, bottom - top, right - left) : Rect(left, top, right - left, bottom - top);
    return false;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!instance) {
        instance = new (std::nothrow) SpriteFrameCache();
        // Registered under a fixed key so that process teardown can call destroyInstance; nothing
        // is registered if allocation fails.
        if (instance) host::ProcessState::add("ember.SpriteFrameCache", &SpriteFrameCache::destroyInstance);
    }
    return instance;
}

void SpriteFrameCache::destroyInstance() {
    host::ProcessState::remove("ember.SpriteFrameCache");
    SpriteFrameCache* dying = instance;
    // The global is cleared before release, so getInstance never hands out the cache being
    // destroyed.
    instance = nullptr;
    if (dying) dying->release();
}

SpriteFrameCache::SpriteFrameCache() {
    // A load factor of 1 with room for kInitialRoom entries lets the first 20 frames and the first
    // 20 aliases be added without rehashing.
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
    // The path is checked before the loaded set, so a missing file is logged on every call.
    if (fullPath.empty()) {
        log("SpriteFrameCache: sprite sheet %s not found", plist.c_str());
        return;
    }
    // The loaded set is keyed by the name as given, not by the full path, so two spellings of one
    // file both pass this check. The second sheet's frames are then skipped by name in
    // addSpriteFrames.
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
        // Fallback: the sheet's name with its last extension replaced, so ui/hud.plist becomes
        // ui/hud.png; a name without a dot just gains .png.
        texturePath = plist;
        const size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) texturePath.erase(dot);
        texturePath += ".png";
    }

    const FrameContext* frame = FrameContext::current();
    TextureCache* textures = frame ? frame->getTextureCache() : nullptr;
    // A texture that cannot be loaded was reported by the texture cache.
    Texture2D* texture = textures ? textures->addImage(texturePath) : nullptr;
    // When the texture is missing no frames are added at all, even though
    // addSpriteFramesWithDictionary accepts a null texture.
    if (!texture) return;
    addSpriteFrames(dictionary, texture, plist);
    loadedFileNames_.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    addSpriteFrames(dictionary, texture, std::string());
}

void SpriteFrameCache::addSpriteFrames(const ValueMap& dictionary, Texture2D* texture,
                                       const std::string& sheet) {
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
        // Names already held are skipped before parsing, so the first sheet to load a name keeps
        // it. The later sheet's format 3 aliases for that name are not added either.
        if (spriteFrames_.contains(name)) continue;
        if (frame.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame %s is not a dictionary", name.c_str());
            continue;
        }
        addFrame(name, frame.asValueMap(), format, texture, sheet);
    }
}

void SpriteFrameCache::addFrame(const std::string& name, const ValueMap& frame, int format,
                                Texture2D* texture, const std::string& sheet) {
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
        // Formats 1 and 2 read brace-text strings; only format 2 honours the rotated flag.
        rotated = format == 2 && flag(frame, "rotated");
        offset = pointFromString(text(frame, "offset"));
        untrimmedSize = sizeFromString(text(frame, "sourceSize"));
        break;
    case 3: {
        for (const Value& alias : entry(frame, "aliases").asValueVector()) {
            // Aliases are assigned, not inserted, so a later frame that claims the same alias
            // takes it over; aliases that are not strings are ignored.
            if (alias.getType() == Value::Type::STRING) spriteFramesAliases_[alias.asString()] = Value(name);
        }
        const Size size = sizeFromString(text(frame, "spriteSize"));
        const Rect textureRect = rectFromString(text(frame, "textureRect"));
        // The texture rect supplies only the position; width and height come from spriteSize.
        rect = Rect(textureRect.origin.x, textureRect.origin.y, size.width, size.height);
        offset = pointFromString(text(frame, "spriteOffset"));
        untrimmedSize = sizeFromString(text(frame, "spriteSourceSize"));
        rotated = flag(frame, "textureRotated");
        break;
    }
    default:
        return;
    }
    // A texture without pixels has nothing to measure against.
    if (texture && texture->getPixelsWide() > 0 && texture->getPixelsHigh() > 0) {
        // given keeps the parsed rectangle for the report, because clipToTexture rewrites rect in
        // place.
        const Rect given = rect;
        const auto width = static_cast<float>(texture->getPixelsWide());
        const auto height = static_cast<float>(texture->getPixelsHigh());
        // Said once per frame of a sheet: rooms load their sheet again at
        // every visit.
        if (!clipToTexture(rect, rotated, offset, width, height) &&
            reportedFrames_.insert(sheet + '\n' + name).second) {
            // Reached only when the rectangle was cut and this sheet-and-frame pair is new in
            // reportedFrames_. The newline in the key keeps pairs such as a with bc and ab with c
            // apart.
            log("SpriteFrameCache: frame %s of %s%s, {{%g,%g},{%g,%g}}%s, does not fit its %dx%d texture; "
                "only "
                "what is on the texture is drawn",
                name.c_str(), sheet.empty() ? "a sprite sheet" : "sprite sheet ", sheet.c_str(),
                given.origin.x, given.origin.y, given.size.width, given.size.height,
                rotated ? " rotated" : "", texture->getPixelsWide(), texture->getPixelsHigh());
        }
    }
    // A frame is stored even with a null texture. If create fails the name stays absent, so a
    // later sheet may fill it.
    if (SpriteFrame* made = SpriteFrame::create(texture, rect, rotated, offset, untrimmedSize))
        spriteFrames_.insert(name, made);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // A direct name wins over an alias with the same text.
    if (SpriteFrame* frame = spriteFrames_.at(name)) return frame;
    auto alias = spriteFramesAliases_.find(name);
    if (alias == spriteFramesAliases_.end()) return nullptr;
    const std::string key = alias->second.asString();
    // Only one level of aliasing is followed: the alias's target is looked up as a frame name,
    // never as another alias.
    return key.empty() ? nullptr : spriteFrames_.at(key);
}

void SpriteFrameCache::removeSpriteFrames() {
    // reportedFrames_ is left as it is, so reloading a sheet does not log its misfits again.
    spriteFrames_.clear();
    spriteFramesAliases_.clear();
    loadedFileNames_.clear();
}

} // namespace ember
