/*
 * Sets a text in lines. shape maps each character to a face, glyph index and advance. build splits
 * the characters at forced breaks and hands each paragraph to wrapParagraph, which picks the line
 * ends and calls emitLine to place the drawn glyphs. Widths stay in 26.6 fixed point until width()
 * and height() round them up to whole pixels.
 */
#include "host/text/TextLayout.h"

#include "host/text/LineBreaking.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <limits>

namespace host {
namespace {

// Far enough below the int64_t limit that adding advances to the pen of an unbounded line cannot
// overflow.
constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max() / 4;

bool isForcedBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

bool isInvisible(char32_t c) {
    return (c < 0x20 && c != U'\t') || c == 0x7F || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF;
}

bool setSize(FT_Face face, double pixelSize) {
    const auto size = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0));
    // At 72 dpi points equal pixels. The size goes in as 26.6, so 12.5 px is 800.
    return FT_Set_Char_Size(face, 0, size, 72, 72) == 0;
}

int64_t toFixed(double pixels) {
    if (!std::isfinite(pixels) || pixels <= 0.0 || pixels * 64.0 >= static_cast<double>(kUnbounded)) {
        return kUnbounded;
    }
    return static_cast<int64_t>(pixels * 64.0);
}

} // namespace

int glyphLoadFlags() {
    return FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
}

bool TextLayout::build(const std::u32string& text, FT_FaceRec_* primary, FT_FaceRec_* fallback,
                       double pixelSize, double maxWidth, double maxHeight) {
    characters_.clear();
    lines_.clear();
    if (!primary || !setSize(primary, pixelSize)) return false;
    if (fallback && fallback != primary && !setSize(fallback, pixelSize)) fallback = nullptr;

    const double scale = pixelSize / primary->units_per_EM;
    ascender_ = primary->ascender * scale;
    lineHeight_ = primary->height * scale;
    if (!(lineHeight_ > 0.0)) lineHeight_ = (primary->ascender - primary->descender) * scale;

    shape(text, primary, fallback);
    const int64_t width = toFixed(maxWidth);
    size_t begin = 0;
    for (size_t i = 0; i <= characters_.size(); ++i) {
        if (i < characters_.size() && !isForcedBreak(characters_[i].code)) continue;
        // An empty text produces no lines and so measures 0 x 0. Any other text gets one line or
        // more per paragraph; "\r\n" counts as one break, and a trailing "\n" adds an empty last
        // line.
        if (text.empty()) break;
        wrapParagraph(begin, i, width);
        if (i + 1 < characters_.size() && characters_[i].code == U'\r' && characters_[i + 1].code == U'\n')
            ++i;
        begin = i + 1;
    }

    if (std::isfinite(maxHeight) && maxHeight > 0.0) {
        // The epsilon keeps a height that is a whole number of lines, up to rounding, from losing
        // one. A box shorter than one line still keeps one line.
        const double fitting = std::floor(maxHeight / lineHeight_ + 1e-6);
        if (fitting < static_cast<double>(lines_.size())) {
            lines_.resize(fitting >= 1.0 ? static_cast<size_t>(fitting) : 1);
        }
    }
    return true;
}

void TextLayout::shape(const std::u32string& text, FT_FaceRec_* primary, FT_FaceRec_* fallback) {
    characters_.reserve(text.size());
    for (char32_t code : text) {
        Character c{code, primary, 0, 0};
        if (!isForcedBreak(code) && !isInvisible(code)) {
            const char32_t drawn = code == U'\t' ? U' ' : code;
            c.index = FT_Get_Char_Index(primary, drawn);
            if (c.index == 0 && fallback) {
                const unsigned other = FT_Get_Char_Index(fallback, drawn);
                if (other != 0) c.face = fallback, c.index = other;
            }
            FT_Fixed advance = 0;
            // Without FT_LOAD_NO_SCALE the advance comes as 16.16 pixels; shifting by 10 makes it
            // 26.6, e.g. 819200 → 800 = 12.5 px. On failure the advance stays 0.
            if (FT_Get_Advance(c.face, c.index, glyphLoadFlags(), &advance) == 0) c.advance = advance >> 10;
        }
        characters_.push_back(c);
    }
}

void TextLayout::wrapParagraph(size_t begin, size_t end, int64_t maxWidth) {
    size_t lineStart = begin;
    size_t lastBreak = begin;
    int64_t pen = 0;
    for (size_t i = begin; i < end; ++i) {
        const Character& c = characters_[i];
        if (i > lineStart && mayBreakBetween(characters_[i - 1].code, c.code)) lastBreak = i;
        // Spaces never trigger a break, so they hang past the width. The i > lineStart test keeps
        // at least one character per line, so a glyph wider than the width cannot stall the loop.
        if (i > lineStart && !isBreakingSpace(c.code) && pen + c.advance > maxWidth) {
            // Example: with unit advances and width 4, "ab cd" overflows at 'd'. The last break is
            // before 'c', so the line is "ab " and 'c' starts the next. A line with no break point
            // is cut before i.
            const size_t breakAt = lastBreak > lineStart ? lastBreak : i;
            emitLine(lineStart, breakAt);
            lineStart = lastBreak = breakAt;
            i = breakAt - 1; // the loop steps on to breakAt
            pen = 0;
            continue;
        }
        pen += c.advance;
    }
    emitLine(lineStart, end);
}

void TextLayout::emitLine(size_t begin, size_t end) {
    LaidLine line;
    int64_t pen = 0;
    for (size_t i = begin; i < end; ++i) {
        const Character& c = characters_[i];
        if (!isInvisible(c.code) && !isBreakingSpace(c.code)) {
            line.glyphs.push_back({c.face, c.index, pen});
            // Set only at drawn glyphs, so trailing spaces and invisible characters add nothing to
            // the width, while leading ones still shift it.
            line.width = pen + c.advance;
        }
        pen += c.advance;
    }
    lines_.push_back(std::move(line));
}

int64_t TextLayout::width() const {
    int64_t widest = 0;
    for (const LaidLine& line : lines_) {
        if (line.width > widest) widest = line.width;
    }
    // Rounds 26.6 up: 800 (12.5 px) gives 13.
    return (widest + 63) / 64;
}

int64_t TextLayout::height() const {
    return static_cast<int64_t>(std::ceil(lines_.size() * lineHeight_ - 1e-9));
}

} // namespace host
