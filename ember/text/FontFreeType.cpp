/*
 * Wraps FreeType faces for outline fonts: it loads a face from file bytes shared by fonts of the
 * same path, sizes it, and reports metrics and kerning. renderGlyph gives FontAtlas a tight 8-bit
 * image, or with an outline a two-channel image of stroked border and fill. copyGlyphToPage writes
 * that image into a page buffer, first turning it into a distance field when enabled. The library
 * is shared: each face and stroker counts in liveFaces, and a shutdown request while any is alive
 * is deferred until the last one is destroyed.
 */
#include "ember/text/FontFreeType.h"

#include "ember/foundation/base/Data.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/utils/StringUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/text/DistanceField.h"
#include "ember/text/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

namespace ember {
namespace {

// The library is opened on first need and closed at the director's reset;
// a reset while fonts are alive closes it when the last one goes, since
// their faces belong to it.
FT_Library library = nullptr;
// Counts faces and strokers alive; both belong to library.
int liveFaces = 0;
// Set when shutdown is requested while liveFaces is above 0.
bool closeWhenUnused = false;
// Keeps a single teardown callback registered. The callback clears this flag, so a reopened
// library registers again.
bool teardownRegistered = false;

// File bytes shared by the faces made from one path; a face reads them for
// as long as it lives.
struct FontData {
    Data bytes;
    // Counts the fonts reading these bytes; the entry is erased when the count reaches 0.
    int users = 0;
};

std::unordered_map<std::string, FontData>& fontDataCache() {
    static auto* cache = new std::unordered_map<std::string, FontData>();
    return *cache;
}

void closeLibrary() {
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    closeWhenUnused = false;
}

bool openLibrary() {
    // Any open request cancels a pending deferred close.
    closeWhenUnused = false;
    if (library) return true;
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return false;
    }
    if (!teardownRegistered) {
        teardownRegistered = true;
        // At the director's teardown the library closes now, or later when its last face or
        // stroker goes.
        Director::getInstance()->addTeardown([] {
            teardownRegistered = false;
            FontFreeType::shutdownFreeType();
        });
    }
    return true;
}

float contentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

} // namespace

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    // Not autoreleased: the caller receives the initial reference, and createFontAtlas gives it up
    // once the atlas holds the font.
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) return nullptr;
    font->setGlyphCollection(glyphs, customGlyphs);
    if (!font->loadFontFace(fontName, fontSize)) {
        // The destructor undoes as much as loadFontFace got through.
        delete font;
        return nullptr;
    }
    return font;
}

void FontFreeType::shutdownFreeType() {
    if (liveFaces > 0) {
        closeWhenUnused = true;
        return;
    }
    closeLibrary();
}

bool FontFreeType::isFreeTypeOpen() {
    return library != nullptr;
}

size_t FontFreeType::cachedFontDataCount() {
    return fontDataCache().size();
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : distanceFieldEnabled_(distanceFieldEnabled) {
    if (outline > 0) {
        // The outline is kept in pixels, and the stroker takes a 26.6 fixed-point radius. Example:
        // outline 2 at scale 2 is 4 pixels, passed as 256.
        outlineSize_ = static_cast<float>(outline) * contentScale();
        if (openLibrary() && FT_Stroker_New(library, &stroker_) == 0) {
            FT_Stroker_Set(stroker_, static_cast<FT_Fixed>(outlineSize_ * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            ++liveFaces;
        } else {
            // A null stroker with a positive outline makes loadFontFace refuse the font.
            stroker_ = nullptr;
        }
    }
}

FontFreeType::~FontFreeType() {
    if (stroker_) {
        // The face reads the shared bytes, so it is closed before its data entry may be erased,
        // and the library closes last.
        FT_Stroker_Done(stroker_);
        --liveFaces;
    }
    if (face_) {
        FT_Done_Face(face_);
        --liveFaces;
    }
    if (dataReferenced_) {
        auto& cache = fontDataCache();
        auto it = cache.find(fontName_);
        if (it != cache.end() && --it->second.users <= 0) cache.erase(it);
    }
    if (liveFaces == 0 && closeWhenUnused) closeLibrary();
}

bool FontFreeType::loadFontFace(const std::string& fontName, int fontSize) {
    // Stored first so the destructor finds the data entry even when a later step fails.
    fontName_ = fontName;
    if (outlineSize_ > 0 && !stroker_) {
        log("FontFreeType: cannot load \"%s\": the outline stroker cannot be made", fontName.c_str());
        return false;
    }
    auto& cache = fontDataCache();
    auto it = cache.find(fontName);
    if (it == cache.end()) {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontName);
        if (bytes.isNull()) {
            log("FontFreeType: cannot load \"%s\": the file is missing or empty", fontName.c_str());
            return false;
        }
        it = cache.emplace(fontName, FontData{std::move(bytes), 0}).first;
    }
    ++it->second.users;
    // Marks the one user count the destructor gives back.
    dataReferenced_ = true;

    if (!openLibrary()) {
        log("FontFreeType: cannot load \"%s\": FreeType cannot start", fontName.c_str());
        return false;
    }
    const Data& bytes = it->second.bytes;
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face);
    if (error != 0) {
        log("FontFreeType: cannot load \"%s\": FreeType rejects it (error %d)", fontName.c_str(), error);
        return false;
    }
    face_ = face;
    // From here face_ is set, so later failures leave the face for the destructor to close.
    ++liveFaces;
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
        log("FontFreeType: cannot load \"%s\": it has no Unicode character map", fontName.c_str());
        return false;
    }
    // The size is in 26.6 points at 72 dpi, which equals pixels. Example: 24 at scale 2 is 24 * 64
    // * 2 = 3072, a 48-pixel font.
    const auto size = static_cast<FT_F26Dot6>(static_cast<float>(fontSize) * 64.0f * contentScale());
    if (fontSize <= 0 || FT_Set_Char_Size(face_, size, size, 72, 72) != 0) {
        log("FontFreeType: cannot load \"%s\": size %d cannot be set", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas && !atlas->isUsable()) {
        atlas->release();
        atlas = nullptr;
    }
    // Fixed glyph collections are rendered into the atlas up front; DYNAMIC ones wait for
    // prepareLetters.
    if (atlas && usedGlyphs_ != GlyphCollection::DYNAMIC) {
        const char* glyphs = getCurrentGlyphCollection();
        std::u16string utf16;
        if (glyphs && StringUtils::UTF8ToUTF16(glyphs, utf16)) atlas->prepareLetters(utf16);
    }
    // The atlas holds the font from now on.
    release();
    return atlas;
}

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = 0;
    if (!face_ || text.empty()) return nullptr;
    outNumLetters = static_cast<int>(text.size());
    auto* kernings = new (std::nothrow) int[text.size()]();
    if (!kernings) {
        outNumLetters = 0;
        return nullptr;
    }
    if (FT_HAS_KERNING(face_)) {
        // Entry i holds the kerning between letters i-1 and i, so entry 0 stays 0; FontFNT stores
        // pairs in the first letter instead.
        for (size_t i = 1; i < text.size(); ++i)
            kernings[i] = kerningForPair(text[i - 1], text[i]);
    }
    return kernings;
}

int FontFreeType::kerningForPair(char16_t first, char16_t second) const {
    if (!face_) return 0;
    const FT_UInt left = FT_Get_Char_Index(face_, first);
    const FT_UInt right = FT_Get_Char_Index(face_, second);
    // Index 0 means the face lacks that character.
    if (!left || !right) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    // kerning.x is 26.6 fixed point. Example: -128 becomes -2 pixels.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontMaxHeight() const {
    return face_ ? static_cast<int>(face_->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const {
    return face_ ? static_cast<int>(face_->size->metrics.ascender / 64) : 0;
}

const unsigned char* FontFreeType::renderGlyph(char16_t code, long& outWidth, long& outHeight, Rect& outRect,
                                               int& xAdvance) {
    outWidth = outHeight = 0;
    // Outputs are reset first, so every early null return reports a zero box and zero advance.
    outRect = Rect();
    xAdvance = 0;
    if (!face_) return nullptr;
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    // A missing character returns null with advance 0, which FontAtlas stores as invalid.
    if (index == 0) return nullptr;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    // Hinting is skipped for distance fields.
    if (distanceFieldEnabled_) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(face_, index, flags) != 0) return nullptr;

    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    outRect.origin.x = static_cast<float>(slot->metrics.horiBearingX >> 6);
    // The bearing points up, so negating it gives the image top's offset from the baseline in
    // y-down terms.
    outRect.origin.y = static_cast<float>(-(slot->metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(slot->metrics.width >> 6);
    outRect.size.height = static_cast<float>(slot->metrics.height >> 6);
    // Box and advance come from the glyph metrics, not from the rendered bitmap.
    xAdvance = static_cast<int>(slot->metrics.horiAdvance >> 6);

    const long glyphWidth = static_cast<long>(bitmap.width);
    const long glyphHeight = static_cast<long>(bitmap.rows);
    const bool hasImage =
        bitmap.buffer && glyphWidth > 0 && glyphHeight > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (hasImage) {
        // Rows may be padded or stored bottom-up: copied tight, top row first.
        glyphImage_.resize(static_cast<size_t>(glyphWidth * glyphHeight));
        for (long row = 0; row < glyphHeight; ++row) {
            // A negative pitch stores rows bottom-up, so those are read in reverse, and the
            // absolute pitch skips row padding. Example: width 10 with pitch 12 copies 10 bytes
            // from each 12-byte row.
            const long source = bitmap.pitch >= 0 ? row : glyphHeight - 1 - row;
            std::memcpy(&glyphImage_[static_cast<size_t>(row * glyphWidth)],
                        bitmap.buffer + source * std::abs(bitmap.pitch), static_cast<size_t>(glyphWidth));
        }
    }
    if (outlineSize_ <= 0) {
        // Blank glyphs such as spaces return null but keep their advance.
        if (!hasImage) return nullptr;
        outWidth = glyphWidth;
        outHeight = glyphHeight;
        return glyphImage_.data();
    }

    // The border adds the outline width on both sides, even for glyphs without an image.
    xAdvance += static_cast<int>(2 * outlineSize_);
    if (!hasImage) return nullptr;
    long outlineWidth = 0, outlineHeight = 0;
    if (!renderOutline(index, outlineWidth, outlineHeight)) {
        // A failed border makes the whole letter invalid by clearing its box and advance.
        outRect = Rect();
        xAdvance = 0;
        return nullptr;
    }
    const long width = std::max(glyphWidth, outlineWidth);
    const long height = std::max(glyphHeight, outlineHeight);
    std::vector<unsigned char> combined(static_cast<size_t>(width * height * 2), 0);
    auto place = [&](const std::vector<unsigned char>& image, long w, long h, int channel) {
        // Each image is centred in the larger box. Example: a 10 x 12 fill inside a 14 x 16 border
        // starts at column 2, row 2, in a buffer of 14 * 16 * 2 bytes.
        const long left = (width - w) / 2, top = (height - h) / 2;
        for (long y = 0; y < h; ++y) {
            for (long x = 0; x < w; ++x) {
                combined[static_cast<size_t>(((top + y) * width + left + x) * 2 + channel)] =
                    image[static_cast<size_t>(y * w + x)];
            }
        }
    };
    // Channel 0 (the first byte) gets the border and channel 1 the fill, matching the two-byte
    // page pixels.
    place(outlineImage_, outlineWidth, outlineHeight, 0);
    place(glyphImage_, glyphWidth, glyphHeight, 1);
    // The returned pointer points into glyphImage_, so it is valid only until the next renderGlyph
    // call.
    glyphImage_.swap(combined);
    // The box takes the combined size, while its origin keeps the fill's bearing.
    outRect.size = Size(static_cast<float>(width), static_cast<float>(height));
    outWidth = width;
    outHeight = height;
    return glyphImage_.data();
}

bool FontFreeType::renderOutline(uint32_t glyphIndex, long& outWidth, long& outHeight) {
    // The glyph is reloaded without a bitmap so the slot holds the vector outline the stroker
    // needs.
    if (!stroker_ || FT_Load_Glyph(face_, glyphIndex, FT_LOAD_NO_BITMAP) != 0) return false;
    if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face_->glyph, &glyph) != 0) return false;
    bool made = false;
    // Only the outer border is stroked (inside 0), replacing the glyph in place.
    if (FT_Glyph_StrokeBorder(&glyph, stroker_, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_BBox box;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
        // The grid-fitted box is in 26.6 units, shifted here to pixels.
        const long width = (box.xMax - box.xMin) >> 6;
        const long height = (box.yMax - box.yMin) >> 6;
        if (width > 0 && height > 0) {
            outlineImage_.assign(static_cast<size_t>(width * height), 0);
            FT_Bitmap target;
            std::memset(&target, 0, sizeof(target));
            target.buffer = outlineImage_.data();
            target.width = static_cast<unsigned int>(width);
            target.rows = static_cast<unsigned int>(height);
            // A positive pitch makes row 0 the image top, matching renderGlyph's layout.
            target.pitch = static_cast<int>(width);
            target.pixel_mode = FT_PIXEL_MODE_GRAY;
            target.num_grays = 256;
            FT_Raster_Params params;
            std::memset(&params, 0, sizeof(params));
            params.source = outline;
            params.target = &target;
            params.flags = FT_RASTER_FLAG_AA;
            // Moves the box's lower-left corner to the origin so the outline lands inside the
            // bitmap.
            FT_Outline_Translate(outline, -box.xMin, -box.yMin);
            made = FT_Outline_Render(library, outline, &params) == 0;
            outWidth = width;
            outHeight = height;
        }
    }
    FT_Done_Glyph(glyph);
    return made;
}

void FontFreeType::copyGlyphToPage(unsigned char* pageData, int pageWidth, int pageHeight, int x, int y,
                                   const unsigned char* bitmap, long width, long height) const {
    if (!pageData || !bitmap || width <= 0 || height <= 0) return;
    std::vector<unsigned char> field;
    int bytesPerPixel = 1;
    if (distanceFieldEnabled_) {
        // The field grows the image by the spread on each side, matching the padding FontAtlas
        // reserved.
        field = makeDistanceField(bitmap, width, height);
        bitmap = field.data();
        width += 2 * DISTANCE_FIELD_SPREAD;
        height += 2 * DISTANCE_FIELD_SPREAD;
    } else if (outlineSize_ > 0) {
        // Outline images are the two-channel images from renderGlyph.
        bytesPerPixel = 2;
    }
    // Only the part inside the page is copied.
    if (x < 0 || y < 0 || x >= pageWidth || y >= pageHeight) return;
    // Copies are clipped to the page. Example: x 500 and width 20 on a 512-wide page copy 12
    // columns.
    const long columns = std::min<long>(width, pageWidth - x);
    const long rows = std::min<long>(height, pageHeight - y);
    for (long row = 0; row < rows; ++row) {
        // Source rows are width * bytesPerPixel apart, and page rows pageWidth * bytesPerPixel.
        std::memcpy(pageData + (static_cast<long>(y) + row) * pageWidth * bytesPerPixel +
                        static_cast<long>(x) * bytesPerPixel,
                    bitmap + row * width * bytesPerPixel, static_cast<size_t>(columns * bytesPerPixel));
    }
}

} // namespace ember
