/*
 * Hands out shared font atlases under keys made from the font file, size and kind. Each entry
 * point builds a key. atlasFor then either retains and returns the cached atlas, or makes the
 * font, asks it for an atlas and stores that. The map holds plain pointers without a reference of
 * its own, so releaseAtlas removes the entry when the last holder gives its reference back.
 */
#include "ember/text/FontAtlasCache.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/text/FontAtlas.h"
#include "ember/text/FontCharMap.h"
#include "ember/text/FontFNT.h"
#include "ember/text/FontFreeType.h"

#include <cstdio>
#include <unordered_map>

namespace ember {
namespace {

std::unordered_map<std::string, FontAtlas*>& atlases() {
    // Allocated once and never destroyed, so the map is never torn down at exit.
    static auto* map = new std::unordered_map<std::string, FontAtlas*>();
    return *map;
}

// The cached atlas, retained for the caller; else the one made by make(),
// cached. make() returns a font (or null); its atlas is made here.
template <class MakeFont> FontAtlas* atlasFor(const std::string& key, MakeFont makeFont) {
    auto& map = atlases();
    auto it = map.find(key);
    if (it != map.end()) {
        // Each caller gets its own reference. A newly made atlas arrives with its first reference,
        // which goes to the first caller.
        it->second->retain();
        return it->second;
    }
    Font* font = makeFont();
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    // Nothing is stored on failure, so a later call tries again.
    if (!atlas) return nullptr;
    map.emplace(key, atlas);
    return atlas;
}

std::string charMapKey(const std::string& name, int itemWidth, int itemHeight, int startCharMap) {
    // Example: name "digits.png", 16, 24, 48 gives "name:digits.png_16_24_48". makeAtlasKey
    // extends this to "name:digits.png_16_24_48_CUSTOM_0".
    return "name:" + name + "_" + std::to_string(itemWidth) + "_" + std::to_string(itemHeight) + "_" +
           std::to_string(startCharMap);
}

} // namespace

FontAtlas* FontAtlasCache::atlasForTTF(const TTFConfig& config) {
    // Distance fields are used only without an outline. They render at one fixed size, 50 divided
    // by the content scale (25 at scale 2), so every distance-field request for a file shares one
    // atlas whatever its fontSize.
    const bool distanceField = config.outlineSize <= 0 && config.distanceFieldEnabled;
    const int size = distanceField ? static_cast<int>(50 / Director::getInstance()->getContentScaleFactor())
                                   : config.fontSize;
    // The key says DYNAMIC whatever config.glyphs holds, then adds the outline size. Example:
    // "a.ttf", size 24, outline 0 gives "a.ttf_DYNAMIC_24_outline_0".
    const std::string key = makeAtlasKey(config.fontFilePath, size, GlyphCollection::DYNAMIC, distanceField) +
                            "_outline_" + std::to_string(config.outlineSize);
    return atlasFor(key, [&]() -> Font* {
        return FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs,
                                    distanceField, config.outlineSize);
    });
}

FontAtlas* FontAtlasCache::atlasForFNT(const std::string& fntFilePath, const Vec2& imageOffset) {
    // imageOffset is not part of the key, so later requests for the same file get the atlas made
    // with the first offset.
    const std::string key = makeAtlasKey(fntFilePath, 0, GlyphCollection::CUSTOM, false);
    return atlasFor(key, [&]() -> Font* { return FontFNT::create(fntFilePath, imageOffset); });
}

FontAtlas* FontAtlasCache::atlasForCharMap(const std::string& plistFile) {
    const std::string key = makeAtlasKey(plistFile, 0, GlyphCollection::CUSTOM, false);
    return atlasFor(key, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::atlasForCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                           int startCharMap) {
    if (!texture) return nullptr;
    // The key comes from the texture's getName() value rather than from a file.
    const std::string key =
        makeAtlasKey(charMapKey(std::to_string(texture->getName()), itemWidth, itemHeight, startCharMap), 0,
                     GlyphCollection::CUSTOM, false);
    return atlasFor(
        key, [&]() -> Font* { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::atlasForCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                           int startCharMap) {
    // The whole name: a cut one could give two files the same atlas.
    const std::string key = makeAtlasKey(charMapKey(charMapFile, itemWidth, itemHeight, startCharMap), 0,
                                         GlyphCollection::CUSTOM, false);
    return atlasFor(key, [&]() -> Font* {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    auto& map = atlases();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second != atlas) continue;
        // Erasing before the last release keeps the map from holding a freed pointer.
        if (atlas->getReferenceCount() == 1) map.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

std::string FontAtlasCache::makeAtlasKey(const std::string& fontFileName, int size,
                                         GlyphCollection collection, bool distanceField) {
    std::string key = fontFileName;
    switch (collection) {
    case GlyphCollection::DYNAMIC:
        key += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        key += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        key += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        key += "_CUSTOM_";
        break;
    }
    if (distanceField) key += "df";
    key += std::to_string(size);
    return key;
}

size_t FontAtlasCache::size() {
    return atlases().size();
}

FontAtlas* FontAtlasCache::find(const std::string& key) {
    auto it = atlases().find(key);
    // The pointer is not retained for the caller.
    return it == atlases().end() ? nullptr : it->second;
}

} // namespace ember
