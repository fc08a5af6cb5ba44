#pragma once

#include "ember/text/Font.h"

#include <string>

namespace ember {

class Texture2D;

// A fixed grid of equally sized cells in one image: the cell at column c of
// row r shows code startChar + r * columns + c.
class FontCharMap : public Font {
public:
    // Each autoreleased; null, with one log line, when the image or the
    // property list cannot be loaded or a cell size is not positive. The
    // property list names "textureFilename" (relative to the list's folder;
    // one that climbs out of the resources is refused), "itemWidth",
    // "itemHeight" and "firstChar".
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    ~FontCharMap() override;

    FontAtlas* createFontAtlas() override;
    // All zeros: cells have no kerning.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    Texture2D* texture_ = nullptr; // retained
    int mapStartChar_ = 0;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
};

} // namespace ember
