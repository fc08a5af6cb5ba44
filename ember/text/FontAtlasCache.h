#pragma once

#include "ember/foundation/math/Vec2.h"
#include "ember/text/Font.h"

#include <string>

namespace ember {

class FontAtlas;
class Texture2D;

// Shares glyph atlases between labels under keys made from the font's file,
// size and kind. The cache holds no reference of its own: every atlas handed
// out carries one reference for the receiver, given back with releaseAtlas.
class FontAtlasCache {
public:
    // Each null when the font or its atlas cannot be made (the font logs
    // why); nothing is cached then.
    static FontAtlas* atlasForTTF(const TTFConfig& config);
    static FontAtlas* atlasForFNT(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* atlasForCharMap(const std::string& plistFile);
    static FontAtlas* atlasForCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* atlasForCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                      int startCharMap);

    // Gives one reference back; the last one removes the entry. False for
    // null and for atlases the cache does not know (which are not released).
    static bool releaseAtlas(FontAtlas* atlas);

    // The file name, the collection ("_DYNAMIC_", "_NEHE_", "_ASCII_",
    // "_CUSTOM_"), "df" with distance fields, then the size.
    static std::string makeAtlasKey(const std::string& fontFileName, int size, GlyphCollection collection,
                                    bool distanceField);

    // Number of cached atlases, and whether an atlas is cached under key.
    static size_t size();
    static FontAtlas* find(const std::string& key);
};

} // namespace ember
