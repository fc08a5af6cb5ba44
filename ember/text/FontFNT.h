#pragma once

#include "ember/foundation/math/Vec2.h"
#include "ember/text/Font.h"

#include <string>

namespace ember {

class BMFontConfiguration;

// A bitmap font: a parsed description and its one page image.
class FontFNT : public Font {
public:
    // Autoreleased; null (one log line) when the description cannot be parsed
    // or its page image cannot be loaded. imageOffset in pixels.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Releases every cached description.
    static void purgeCachedData();

    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    // A pair's kerning goes to the first letter of the pair.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int kerningForPair(char16_t first, char16_t second) const;

    BMFontConfiguration* getConfiguration() const { return configuration_; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* configuration_ = nullptr; // retained
    Vec2 imageOffset_;                             // points
};

} // namespace ember
