/*
 * Builds and serves the glyph table and texture pages that labels draw text from. For outline
 * fonts, the constructor measures the font and makes an empty page 0. prepareLetters then renders
 * each new character and packs it left to right in rows of a CPU-side page buffer. It opens a
 * fresh page when the buffer is full and uploads only the rows it touched. Other fonts skip all of
 * this and fill the table and page 0 themselves through addLetter and setPageTexture.
 */
#include "ember/text/FontAtlas.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/text/FontFreeType.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ember {

const char* const FontAtlas::EVENT_PURGE_FONTATLAS = "__em_PURGE_FONTATLAS";
const char* const FontAtlas::EVENT_RESET_FONTATLAS = "__em_RESET_FONTATLAS";

FontAtlas::FontAtlas(Font& font) : font_(&font) {
    font_->retain();
    // Only outline fonts get the packing state below. For any other font the atlas starts as an
    // empty table waiting for addLetter and setPageTexture, and usable_ stays true.
    fontFreeType_ = dynamic_cast<FontFreeType*>(font_);
    if (!fontFreeType_) return;

    lineHeight_ = static_cast<float>(fontFreeType_->getFontMaxHeight());
    fontAscender_ = fontFreeType_->getFontAscender();
    // Distance-field glyphs grow by the spread on each side when copied, so that growth is
    // reserved as padding in every letter box.
    if (fontFreeType_->isDistanceFieldEnabled()) letterPadding_ = 2.0f * FontFreeType::DISTANCE_FIELD_SPREAD;
    const float outline = fontFreeType_->getOutlineSize();
    if (outline > 0) {
        lineHeight_ += 2 * outline;
        // Outline glyphs carry two channels (border and fill), so the buffer and the texture hold
        // two bytes per pixel. Example: 512 * 512 * 2 = 524288 bytes.
        bytesPerPixel_ = 2;
    }
    currentRowHeight_ = lineHeight_;
    currentPageData_.assign(static_cast<size_t>(PAGE_SIZE * PAGE_SIZE * bytesPerPixel_), 0);
    // The zeroed buffer becomes page 0. The result is kept in usable_, which prepareLetters and
    // FontFreeType::createFontAtlas check.
    usable_ = makePageTexture();
}

FontAtlas::~FontAtlas() {
    for (auto& page : pageTextures_)
        page.second->release();
    pageTextures_.clear();
    safeRelease(font_);
}

bool FontAtlas::makePageTexture() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    // The format must match bytesPerPixel_ so that the byte offsets in uploadRows line up with
    // texture rows.
    const auto format = bytesPerPixel_ == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    const bool made = texture->initWithData(
        currentPageData_.data(), static_cast<ssize_t>(currentPageData_.size()), format, PAGE_SIZE, PAGE_SIZE);
    if (made) {
        if (antialias_)
            texture->setAntiAliasTexParameters();
        else
            texture->setAliasTexParameters();
        // setPageTexture takes its own reference. The release below therefore leaves the map as
        // the only owner on success, and frees the texture on failure.
        setPageTexture(texture, currentPage_);
    } else {
        log("FontAtlas: cannot make a glyph page of \"%s\"", fontFreeType_->getFontName().c_str());
    }
    texture->release();
    return made;
}

void FontAtlas::uploadRows(int from, int to) {
    // Example: from 40 and to 80 with two bytes per pixel starts at byte 40 * 512 * 2 = 40960 and
    // uploads 40 full-width rows.
    from = std::clamp(from, 0, PAGE_SIZE);
    to = std::clamp(to, 0, PAGE_SIZE);
    Texture2D* page = getPageTexture(currentPage_);
    if (!page || to <= from) return;
    page->updateWithData(currentPageData_.data() + static_cast<size_t>(from) * PAGE_SIZE * bytesPerPixel_, 0,
                         from, PAGE_SIZE, to - from);
}

bool FontAtlas::prepareLetters(const std::u16string& utf16Text) {
    if (!fontFreeType_) return false;
    if (utf16Text.empty()) return true;
    if (!usable_) return false;

    const float scale = Director::getInstance()->getContentScaleFactor();
    // This is the first buffer row this call may change. Only rows from here down are uploaded at
    // a page switch or at the end.
    int startRow = static_cast<int>(currentPageOrigY_);
    const float halfPadding = letterPadding_ / 2;
    // This is the part of the line below the ascender. clipBottom subtracts from it how far the
    // padded image reaches below that point, leaving the room between the image bottom and the
    // line bottom.
    const int base = static_cast<int>(lineHeight_ - static_cast<float>(fontAscender_));
    bool added = false;
    for (char16_t code : utf16Text) {
        // Codes already in the table, including invalid ones, are never rendered again.
        if (letters_.count(code)) continue;
        long bitmapWidth = 0, bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        const unsigned char* bitmap =
            fontFreeType_->renderGlyph(code, bitmapWidth, bitmapHeight, rect, xAdvance);

        FontLetterDefinition letter;
        letter.code = code;
        letter.xAdvance = xAdvance;
        if (bitmap) {
            letter.valid = true;
            // Example: a 10 x 14 glyph with padding 8 takes an 18 x 22 box, and its image starts 4
            // pixels right of the pen plus its bearing.
            letter.width = rect.size.width + letterPadding_;
            letter.height = rect.size.height + letterPadding_;
            letter.offsetX = halfPadding + rect.origin.x;
            // origin.y is the negated bearing, so this is the distance from the line's top down to
            // the image's top, less half the padding.
            letter.offsetY = static_cast<float>(fontAscender_) + rect.origin.y - halfPadding;
            letter.clipBottom =
                static_cast<int>(static_cast<float>(base) - (halfPadding + letter.height + rect.origin.y));

            if (letter.width > PAGE_SIZE || letter.height > PAGE_SIZE) {
                // Larger than a page: it keeps its place in the text but has
                // no image.
                log("FontAtlas: glyph U+%04X of \"%s\" is larger than a glyph page; it is not drawn",
                    static_cast<unsigned>(code), fontFreeType_->getFontName().c_str());
                // Zero size with valid still true keeps the letter's advance in layout, while it
                // draws nothing and takes no page space.
                letter.width = letter.height = 0;
                letter.offsetX = letter.offsetY = 0;
                letter.clipBottom = 0;
            } else {
                // When the row is full, move down by the tallest glyph of the finished row and
                // start a new row at the left edge.
                if (currentPageOrigX_ + letter.width > PAGE_SIZE) {
                    currentPageOrigY_ += currentRowHeight_;
                    currentPageOrigX_ = 0;
                    currentRowHeight_ = lineHeight_;
                }
                const float rowHeight = std::max(currentRowHeight_, letter.height);
                // A page's first row always takes the glyph, however tall the line.
                if (currentPageOrigY_ > 0 && (currentPageOrigY_ + lineHeight_ >= PAGE_SIZE ||
                                              currentPageOrigY_ + rowHeight > PAGE_SIZE)) {
                    // Rows of the page being left that were not yet uploaded go up now, because
                    // the buffer is cleared next and reused for the new page.
                    uploadRows(startRow, PAGE_SIZE);
                    std::fill(currentPageData_.begin(), currentPageData_.end(), 0);
                    currentPageOrigY_ = 0;
                    currentPageOrigX_ = 0;
                    currentRowHeight_ = lineHeight_;
                    ++currentPage_;
                    startRow = 0;
                    // The new page is made from the zeroed buffer. If its texture cannot be made,
                    // usable_ turns false and later non-empty calls answer false.
                    if (!makePageTexture()) {
                        usable_ = false;
                        return false;
                    }
                }
                // A glyph taller than the line raises the row, so the next row starts below it.
                currentRowHeight_ = std::max(currentRowHeight_, letter.height);
                fontFreeType_->copyGlyphToPage(
                    currentPageData_.data(), PAGE_SIZE, PAGE_SIZE, static_cast<int>(currentPageOrigX_),
                    static_cast<int>(currentPageOrigY_), bitmap, bitmapWidth, bitmapHeight);
                letter.pageIndex = currentPage_;
                letter.u = currentPageOrigX_;
                letter.v = currentPageOrigY_;
                // One empty pixel column is left between neighbouring glyphs.
                currentPageOrigX_ += letter.width + 1;
                // Page positions are stored in points. Example: at content scale 2, a glyph at
                // pixel u 100 with width 18 is stored as u 50, width 9.
                letter.u /= scale;
                letter.v /= scale;
                letter.width /= scale;
                letter.height /= scale;
            }
        } else {
            // Blank glyphs that have an advance, such as spaces, stay valid. Characters the font
            // lacks come back with advance 0 and are stored invalid, so they are not rendered
            // again.
            letter.valid = xAdvance != 0;
            currentPageOrigX_ += 1;
        }
        letters_[code] = letter;
        added = true;
    }
    // Uploads from the first touched row through the bottom of the current row. Example: origin y
    // 30.5 and row height 20 upload up to row ceil(50.5) = 51.
    if (added) uploadRows(startRow, static_cast<int>(std::ceil(currentPageOrigY_ + currentRowHeight_)));
    return true;
}

void FontAtlas::addLetter(const FontLetterDefinition& letter) {
    letters_[letter.code] = letter;
}

bool FontAtlas::findLetter(char16_t code, FontLetterDefinition& outDefinition) const {
    auto it = letters_.find(code);
    if (it == letters_.end()) {
        outDefinition.valid = false;
        return false;
    }
    outDefinition = it->second;
    return true;
}

void FontAtlas::setPageTexture(Texture2D* texture, int index) {
    if (!texture) return;
    // Retaining before releasing the old entry keeps a texture alive when it is set again at the
    // same index.
    texture->retain();
    auto it = pageTextures_.find(index);
    if (it != pageTextures_.end()) {
        it->second->release();
        it->second = texture;
    } else {
        pageTextures_.emplace(index, texture);
    }
}

Texture2D* FontAtlas::getPageTexture(int index) const {
    auto it = pageTextures_.find(index);
    return it == pageTextures_.end() ? nullptr : it->second;
}

void FontAtlas::setAntiAliasTexParameters() {
    // The flag applies to pages already made, and makePageTexture applies it to later ones.
    antialias_ = true;
    for (auto& page : pageTextures_)
        page.second->setAntiAliasTexParameters();
}

void FontAtlas::setAliasTexParameters() {
    antialias_ = false;
    for (auto& page : pageTextures_)
        page.second->setAliasTexParameters();
}

} // namespace ember
