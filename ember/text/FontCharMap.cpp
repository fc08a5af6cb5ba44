/*
 * Makes character-map fonts: a grid of equal cells cut from one image, one character per cell. All
 * three create functions end in the texture one. The property-list route reads the cell size and
 * first character, checks that the image name does not climb out of the resources, and converts
 * cells to points. createFontAtlas then lists every whole cell as a letter on page 0, which is the
 * image itself.
 */
#include "ember/text/FontCharMap.h"

#include "ember/foundation/base/Value.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/text/CharGrid.h"
#include "ember/text/FontAtlas.h"

#include <cstdint>
#include <new>

namespace ember {
namespace {

int intValue(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    // A missing key reads as 0. For itemWidth and itemHeight this fails the cell-size checks; for
    // firstChar it starts the grid at code 0.
    return it == map.end() ? 0 : it->second.asInt();
}

// Whether a name taken relative to the list's folder stays inside the
// resources: its ".." parts may climb back out of the folders the list was
// named with, never above the first. A list named by absolute path has no
// such folders: its image lies beside it or below.
bool staysInsideResources(const std::string& plistFile, const std::string& name) {
    int depth = 0;
    // Depth counts folders entered minus ".." steps. Empty and "." parts leave it alone, and
    // dropping below zero fails at once.
    const auto walk = [&depth](const std::string& path) {
        size_t start = 0;
        // The <= makes the part after the last slash, or a whole path without slashes, get walked
        // too.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            if (part == "..") {
                if (--depth < 0) return false;
            } else if (!part.empty() && part != ".") {
                ++depth;
            }
            start = end + 1;
        }
        return true;
    };
    // The list's own folders are walked first so the name's ".." steps can climb back through
    // them. Example: "fonts/maps/a.plist" gives depth 2, so "../../img.png" passes and
    // "../../../img.png" is refused.
    const size_t slash = plistFile.rfind('/');
    if (!FileUtils::getInstance()->isAbsolutePath(plistFile) && slash != std::string::npos &&
        !walk(plistFile.substr(0, slash))) {
        return false;
    }
    // For an absolute list or one without a slash, depth starts at 0, so any leading ".." is
    // refused.
    return walk(name);
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const ValueMap map = FileUtils::getInstance()->getValueMapFromFile(plistFile);
    if (path.empty() || map.empty()) {
        log("FontCharMap: cannot load \"%s\": the property list is missing or empty", plistFile.c_str());
        return nullptr;
    }
    // This is the folder of the resolved path with its trailing slash, or empty when the path has
    // no slash.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    auto found = map.find("textureFilename");
    const std::string name = found == map.end() ? std::string() : found->second.asString();
    if (!staysInsideResources(plistFile, name)) {
        log("FontCharMap: cannot load \"%s\": its image \"%s\" lies outside the resources", plistFile.c_str(),
            name.c_str());
        return nullptr;
    }
    const std::string image = folder + name;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Cells are given in pixels and kept in points. Example: itemWidth 32 at content scale 2
    // becomes 16.
    const int width = static_cast<int>(static_cast<float>(intValue(map, "itemWidth")) / scale);
    const int height = static_cast<int>(static_cast<float>(intValue(map, "itemHeight")) / scale);
    if (width <= 0 || height <= 0) {
        log("FontCharMap: cannot load \"%s\": its cells are %d x %d", plistFile.c_str(), width, height);
        return nullptr;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image);
    if (!texture) return nullptr; // the texture cache has said why
    return create(texture, width, height, intValue(map, "firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: cannot load \"%s\": its cells are %d x %d", charMapFile.c_str(), itemWidth,
            itemHeight);
        return nullptr;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture) return nullptr; // the texture cache has said why
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: cannot make a character map of %d x %d cells%s", itemWidth, itemHeight,
            texture ? "" : " without a texture");
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font) font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : texture_(texture), mapStartChar_(startCharMap), itemWidth_(itemWidth), itemHeight_(itemHeight) {
    // Retained: a texture given directly may have no other owner.
    texture_->retain();
}

FontCharMap::~FontCharMap() {
    safeRelease(texture_);
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    // A cell is one line high.
    atlas->setLineHeight(static_cast<float>(itemHeight_));

    const Size pixels = texture_->getContentSizeInPixels();
    // Only whole cells count. Example: a 100-pixel-wide image with 16-pixel cells gives 6 columns,
    // and the last 4 pixels are ignored.
    const int columns = static_cast<int>(pixels.width) / itemWidth_;
    const int rows = static_cast<int>(pixels.height) / itemHeight_;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // One definition is reused; only code, u and v change per cell.
    FontLetterDefinition letter;
    letter.valid = true;
    letter.width = static_cast<float>(itemWidth_);
    letter.height = static_cast<float>(itemHeight_);
    // The advance is the cell width times the content scale, while u, v, width and height stay as
    // the cells give them.
    letter.xAdvance = static_cast<int>(static_cast<float>(itemWidth_) * scale);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Only the low 16 bits count.
            const uint32_t code = charGridCode(mapStartChar_, static_cast<uint32_t>(row * columns + column));
            // addLetter replaces by code, so a later cell whose code has the same low 16 bits
            // overwrites an earlier one.
            letter.code = static_cast<uint16_t>(code & 0xFFFFu);
            letter.u = static_cast<float>(itemWidth_ * column);
            letter.v = static_cast<float>(itemHeight_ * row);
            atlas->addLetter(letter);
        }
    }
    // The atlas retains the texture as page 0; it retained this font when it was constructed.
    atlas->setPageTexture(texture_, 0);
    return atlas;
}

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = 0;
    if (text.empty()) return nullptr;
    // Returns a zero-filled array with one entry per UTF-16 unit, which the caller frees with
    // delete[]. If allocation fails it returns null and the count stays 0.
    auto* kernings = new (std::nothrow) int[text.size()]();
    if (kernings) outNumLetters = static_cast<int>(text.size());
    return kernings;
}

} // namespace ember
