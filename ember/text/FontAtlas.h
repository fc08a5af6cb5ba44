#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

class EventListenerCustom;
class Font;
class FontFreeType;
class Texture2D;

// One glyph of an atlas. u, v, width and height place its image in its page
// (points: pixels over the content scale, except for character maps, which
// use their cells as given); offsetX, offsetY place the image relative to the
// pen position and the line's top.
struct FontLetterDefinition {
    uint16_t code = 0;
    float u = 0.0f;
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t pageIndex = 0;
    bool valid = false;
    int32_t xAdvance = 0;
    int32_t clipBottom = 0;
};

// Glyph images in 512 x 512 texture pages plus the letter table labels lay
// text out from. Outline fonts fill pages as glyphs are first needed; other
// fonts fill the table once and bring their own page.
class FontAtlas : public Ref {
public:
    static constexpr int PAGE_SIZE = 512;

    // Custom event names: their user data is the atlas labels should drop
    // (purge) or make again (reset).
    static const char* const EVENT_PURGE_FONTATLAS; // "__em_PURGE_FONTATLAS"
    static const char* const EVENT_RESET_FONTATLAS; // "__em_RESET_FONTATLAS"

    // Retains the font. For outline fonts makes page 0 (needs a current GL
    // context; isUsable() tells whether that worked).
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    // False when the page of an outline font could not be made.
    bool isUsable() const { return usable_; }

    // Makes the letters of the text not yet in the table; outline fonts
    // only (others answer false). An empty text answers true.
    bool prepareLetters(const std::u16string& utf16Text);

    // Replaces any letter of the same code.
    void addLetter(const FontLetterDefinition& letter);
    // Copies the letter; a missing one gives valid false and false.
    bool findLetter(char16_t code, FontLetterDefinition& outDefinition) const;
    size_t getLetterCount() const { return letters_.size(); }

    // Retains the texture at that index, replacing (and releasing) any other.
    void setPageTexture(Texture2D* texture, int index);
    Texture2D* getPageTexture(int index) const;
    int getPageCount() const { return static_cast<int>(pageTextures_.size()); }

    float getLineHeight() const { return lineHeight_; }
    void setLineHeight(float lineHeight) { lineHeight_ = lineHeight; }
    Font* getFont() const { return font_; }

    // Filtering of pages made from now on.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // The next free position in the current page, in pixels.
    float getCurrentPageOrigX() const { return currentPageOrigX_; }
    float getCurrentPageOrigY() const { return currentPageOrigY_; }
    int getCurrentPage() const { return currentPage_; }

private:
    // A fresh zeroed page texture at currentPage_; false when GL refuses.
    bool makePageTexture();
    // Uploads rows [from, to) of the page buffer to the current page.
    void uploadRows(int from, int to);

    std::map<int, Texture2D*> pageTextures_; // retained
    std::unordered_map<char16_t, FontLetterDefinition> letters_;
    float lineHeight_ = 0.0f;
    Font* font_ = nullptr;                 // retained
    FontFreeType* fontFreeType_ = nullptr; // the same font when it is an outline font
    int currentPage_ = 0;
    std::vector<unsigned char> currentPageData_;
    int bytesPerPixel_ = 1;
    float currentPageOrigX_ = 0.0f;
    float currentPageOrigY_ = 0.0f;
    // Height of the row being filled: the line height, or a taller glyph.
    float currentRowHeight_ = 0.0f;
    float letterPadding_ = 0.0f;
    int fontAscender_ = 0;
    bool antialias_ = true;
    bool usable_ = true;
};

} // namespace ember
