#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace host {

struct LaidGlyph {
    FT_FaceRec_* face = nullptr;
    unsigned index = 0;
    int64_t x = 0; // pen position from the line's start, 26.6 pixels
};

struct LaidLine {
    std::vector<LaidGlyph> glyphs;
    int64_t width = 0; // 26.6 pixels, without the spaces hanging at its end
};

// One text set in lines: forced breaks at "\n", "\r\n" and "\r", wrapping
// by word inside a width (a word longer than the width is broken between
// characters), and as many lines as fit a height, never fewer than one.
// Characters the primary face lacks come from the fallback face.
class TextLayout {
public:
    // Sizes in pixels; a bound of 0 or less (or not finite) is unbounded. Fails
    // when a face cannot be set to the size.
    bool build(const std::u32string& text, FT_FaceRec_* primary, FT_FaceRec_* fallback, double pixelSize,
               double maxWidth, double maxHeight);

    const std::vector<LaidLine>& lines() const { return lines_; }
    // Distance from a line's top to its baseline, and between baselines.
    double ascender() const { return ascender_; }
    double lineHeight() const { return lineHeight_; }
    // The text's extent rounded up to whole pixels.
    int64_t width() const;
    int64_t height() const;

private:
    struct Character {
        char32_t code;
        FT_FaceRec_* face;
        unsigned index;
        int64_t advance; // 26.6
    };

    void shape(const std::u32string& text, FT_FaceRec_* primary, FT_FaceRec_* fallback);
    void wrapParagraph(size_t begin, size_t end, int64_t maxWidth);
    void emitLine(size_t begin, size_t end);

    std::vector<Character> characters_;
    std::vector<LaidLine> lines_;
    double ascender_ = 0.0;
    double lineHeight_ = 0.0;
};

// FreeType's load flags for every glyph, as the layout measures it and the
// renderer draws it: unhinted, like the phone's text, so sizes and positions
// keep their fractions.
int glyphLoadFlags();

} // namespace host
