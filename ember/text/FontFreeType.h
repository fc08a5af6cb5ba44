#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/text/Font.h"

#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace ember {

// An outline font (TrueType or OpenType) rendered by FreeType at 72 dpi,
// glyph by glyph, plain, outlined (two channels: outline, glyph) or as
// distance fields. Faces are made from file bytes shared by every font on
// the same path.
class FontFreeType : public Font {
public:
    // Padding around a distance-field glyph on each side, in pixels.
    static constexpr int DISTANCE_FIELD_SPREAD = 3;

    // One reference for the caller (not autoreleased: the atlas made from it
    // takes it over). Null, with one log line naming the file, when the file
    // is missing or empty, FreeType rejects it or the size cannot be set.
    // fontSize in points, outline in points (0 for none).
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);

    // Closes the FreeType library. Fonts still alive keep it open until the
    // last of them is gone.
    static void shutdownFreeType();
    // Whether the library is open, and how many files' bytes are cached.
    static bool isFreeTypeOpen();
    static size_t cachedFontDataCount();

    ~FontFreeType() override;

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    int kerningForPair(char16_t first, char16_t second) const;

    // The glyph's image (8-bit coverage, or two bytes a pixel with an
    // outline), valid until the next call; null for a missing glyph or a
    // glyph without an image. outRect: bearing x, minus bearing y, width and
    // height in pixels; xAdvance in pixels.
    const unsigned char* renderGlyph(char16_t code, long& outWidth, long& outHeight, Rect& outRect,
                                     int& xAdvance);

    // Copies a glyph image into a page of pageWidth x pageHeight pixels
    // (bytes per pixel: 2 with an outline, else 1) at (x, y), clipped to
    // the page. Distance fields are made here: the copy is then (width + 6)
    // x (height + 6).
    void copyGlyphToPage(unsigned char* pageData, int pageWidth, int pageHeight, int x, int y,
                         const unsigned char* bitmap, long width, long height) const;

    bool isDistanceFieldEnabled() const { return distanceFieldEnabled_; }
    float getOutlineSize() const { return outlineSize_; }
    const std::string& getFontName() const { return fontName_; }

private:
    FontFreeType(bool distanceFieldEnabled, int outline);
    bool loadFontFace(const std::string& fontName, int fontSize);
    // The stroked outline of the glyph as 8-bit coverage into outlineImage_;
    // false when the glyph is not an outline or cannot be stroked.
    bool renderOutline(uint32_t glyphIndex, long& outWidth, long& outHeight);

    FT_FaceRec_* face_ = nullptr;
    FT_StrokerRec_* stroker_ = nullptr;
    std::string fontName_;
    bool distanceFieldEnabled_ = false;
    float outlineSize_ = 0.0f;
    bool dataReferenced_ = false;
    // Scratch images reused from glyph to glyph.
    std::vector<unsigned char> glyphImage_;
    std::vector<unsigned char> outlineImage_;
};

} // namespace ember
