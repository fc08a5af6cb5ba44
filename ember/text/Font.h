#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <string>

namespace ember {

class FontAtlas;

// Which glyphs a font makes up front: none (made when first needed), one of
// the two fixed sets, or a caller's own string.
enum class GlyphCollection : int32_t { DYNAMIC = 0, NEHE = 1, ASCII = 2, CUSTOM = 3 };

// An outline font as labels ask for it. Sizes: fontSize in points,
// outlineSize in pixels (0 for none).
struct TTFConfig {
    std::string fontFilePath;
    int32_t fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr; // UTF-8, not owned
    bool distanceFieldEnabled = false;
    int32_t outlineSize = 0;

    TTFConfig(const char* filePath = "", int32_t size = 12,
              GlyphCollection collection = GlyphCollection::DYNAMIC, const char* custom = nullptr,
              bool useDistanceField = false, int32_t outline = 0)
        : fontFilePath(filePath ? filePath : ""), fontSize(size), glyphs(collection), customGlyphs(custom),
          distanceFieldEnabled(useDistanceField), outlineSize(outline) {}
};

// A source of glyphs for an atlas: an outline font file, a bitmap-font
// description or a character map.
class Font : public Ref {
public:
    // The two fixed sets, in their fixed order.
    static const char* const GLYPHS_NEHE;
    static const char* const GLYPHS_ASCII;

    ~Font() override;

    // A new atlas (one reference for the caller), or null when none can be
    // made.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning value per UTF-16 unit (owned by the caller, delete[]); null
    // with outNumLetters 0 for an empty text.
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The custom string, else the fixed set's, else null.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    // ASCII and NEHE drop any custom string; other collections copy a given
    // one.
    void setGlyphCollection(GlyphCollection collection, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return usedGlyphs_; }

protected:
    Font() = default;

    GlyphCollection usedGlyphs_ = GlyphCollection::ASCII;
    std::string customGlyphs_;
    bool hasCustomGlyphs_ = false;
};

} // namespace ember
