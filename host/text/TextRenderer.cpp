/*
 * Turns UTF-8 text into an RGBA bitmap or into a measured size. prepare decodes the text, picks
 * the named face or the system face, and builds a TextLayout; measure reads its extent. draw
 * computes the bitmap geometry and allocates a zeroed block. It then runs drawText once with a
 * stroker for the outline and once without for the fill, each glyph going through drawGlyph and
 * blit into premultiplied pixels. TextImage owns the malloc'd block that draw hands back.
 */
#include "host/text/TextRenderer.h"

#include "host/text/TextLayout.h"
#include "host/text/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// 0 for anything that is not a positive finite number: such a box is unbounded.
double wholeBox(float side) {
    // Truncates to whole pixels: 99.7 → 99. Anything below 1, NaN included, gives 0.
    return std::isfinite(side) && side >= 1.0f ? std::trunc(static_cast<double>(side)) : 0.0;
}

bool strokeUsable(const TextStyle& style) {
    return style.strokeEnabled && std::isfinite(style.strokeSize) && style.strokeSize > 0.0f;
}

unsigned multiply255(unsigned a, unsigned b) {
    // Rounds a·b/255 to the nearest value: 255·128 → 128.
    return (a * b + 127) / 255;
}

// Source-over of one colour at the given coverage onto premultiplied pixels.
void blend(unsigned char* pixel, const TextColor& color, unsigned coverage) {
    // The colour's alpha scaled by the glyph's coverage. The colour channels are multiplied by it,
    // so the result stays premultiplied. Example: opaque white at coverage 128 over a transparent
    // pixel gives 128,128,128,128.
    const unsigned alpha = multiply255(color.a, coverage);
    if (alpha == 0) return;
    const unsigned keep = 255 - alpha;
    pixel[0] = static_cast<unsigned char>(multiply255(color.r, alpha) + multiply255(pixel[0], keep));
    pixel[1] = static_cast<unsigned char>(multiply255(color.g, alpha) + multiply255(pixel[1], keep));
    pixel[2] = static_cast<unsigned char>(multiply255(color.b, alpha) + multiply255(pixel[2], keep));
    pixel[3] = static_cast<unsigned char>(alpha + multiply255(pixel[3], keep));
}

struct Canvas {
    unsigned char* pixels;
    int width;
    int height;
};

void blit(const Canvas& canvas, const FT_Bitmap& bitmap, int left, int top, const TextColor& color) {
    // Only 8-bit grey bitmaps whose rows run top down are drawn. Rows step by pitch, which may
    // exceed the width.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0) return;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const long y = static_cast<long>(top) + row;
        // Each pixel is clipped to the canvas, so a glyph overhanging an edge is drawn in part.
        if (y < 0 || y >= canvas.height) continue;
        const unsigned char* coverage = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const long x = static_cast<long>(left) + column;
            if (x < 0 || x >= canvas.width || coverage[column] == 0) continue;
            blend(canvas.pixels + (static_cast<size_t>(y) * canvas.width + x) * 4, color, coverage[column]);
        }
    }
}

void drawGlyph(const Canvas& canvas, const LaidGlyph& laid, double x, long baseline, FT_Stroker stroker,
               const TextColor& color) {
    if (FT_Load_Glyph(laid.face, laid.index, glyphLoadFlags()) != 0) return;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(laid.face->glyph, &glyph) != 0) return;
    // Stroking replaces the glyph with the border of its outline. Bitmap glyphs stay unstroked.
    if (stroker && glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Glyph_Stroke(&glyph, stroker, 1);
    const double column = std::floor(x);
    // The whole pixel goes to the blit position and the fraction goes into the origin in 26.6, so
    // positions keep sub-pixel detail. For example, x = 10.25 gives column 10 and origin 16.
    FT_Vector origin{static_cast<FT_Pos>(std::lround((x - column) * 64.0)), 0};
    // Replaces the glyph with a bitmap glyph. Its top is measured up from the baseline, hence
    // baseline minus top.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        blit(canvas, bitmapGlyph->bitmap, static_cast<int>(column) + bitmapGlyph->left,
             static_cast<int>(baseline - bitmapGlyph->top), color);
    }
    // Frees whichever glyph object the conversions left, including when rendering failed.
    FT_Done_Glyph(glyph);
}

// One pass over every line: the stroke pass first, then the fill on top.
void drawText(const Canvas& canvas, const TextLayout& layout, const TextBitmapGeometry& geometry,
              TextAlignH alignH, FT_Stroker stroker, const TextColor& color) {
    // The text keeps the stroke margin on the left as on the right, so its
    // outline is never cut at the bitmap's edge.
    const double boxLeft = geometry.margin;
    // For an unbounded box this equals the widest line's width, so alignment then works against
    // that line.
    const double boxWidth = geometry.width - 2.0 * geometry.margin;
    const double top = geometry.margin + geometry.offsetY;
    const auto& lines = layout.lines();
    for (size_t k = 0; k < lines.size(); ++k) {
        const double lineWidth = lines[k].width / 64.0;
        double left = boxLeft;
        if (alignH == TextAlignH::Right) left += boxWidth - lineWidth;
        if (alignH == TextAlignH::Center) left += (boxWidth - lineWidth) / 2.0;
        // Baselines are rounded to whole pixels, while x positions keep their fractions.
        const long baseline = std::lround(top + layout.ascender() + k * layout.lineHeight());
        for (const LaidGlyph& glyph : lines[k].glyphs) {
            drawGlyph(canvas, glyph, left + glyph.x / 64.0, baseline, stroker, color);
        }
    }
}

} // namespace

const char* describe(TextStatus status) {
    switch (status) {
    case TextStatus::Ok:
        return "drawn";
    case TextStatus::Empty:
        return "nothing to draw";
    case TextStatus::InvalidText:
        return "the text is not UTF-8";
    case TextStatus::NoFont:
        return "no font is installed";
    case TextStatus::BadSize:
        return "the font size is out of range";
    case TextStatus::TooLarge:
        return "the bitmap would be too large";
    case TextStatus::OutOfMemory:
        return "out of memory";
    }
    return "unknown";
}

TextImage::~TextImage() {
    std::free(pixels_);
}

TextImage::TextImage(TextImage&& other) noexcept
    : pixels_(other.pixels_), width_(other.width_), height_(other.height_) {
    other.pixels_ = nullptr;
    other.width_ = other.height_ = 0;
}

TextImage& TextImage::operator=(TextImage&& other) noexcept {
    if (this != &other) {
        // reset frees the block held here before taking over the other's block.
        reset(other.pixels_, other.width_, other.height_);
        other.pixels_ = nullptr;
        other.width_ = other.height_ = 0;
    }
    return *this;
}

unsigned char* TextImage::release() {
    unsigned char* pixels = pixels_;
    pixels_ = nullptr;
    width_ = height_ = 0;
    return pixels;
}

void TextImage::reset(unsigned char* pixels, int width, int height) {
    std::free(pixels_);
    pixels_ = pixels;
    width_ = width;
    height_ = height;
}

bool computeTextBitmapGeometry(int64_t textWidth, int64_t textHeight, float boxWidth, float boxHeight,
                               TextAlignV alignV, float strokeSize, TextBitmapGeometry* out) {
    *out = TextBitmapGeometry();
    const double box[2] = {wholeBox(boxWidth), wholeBox(boxHeight)};
    const double text[2] = {static_cast<double>(textWidth), static_cast<double>(textHeight)};
    const double margin = std::isfinite(strokeSize) && strokeSize > 0.0f ? std::ceil(strokeSize) : 0.0;
    double side[2];
    for (int axis = 0; axis < 2; ++axis) {
        // Example: text of 120 x 40 in a 100 x 80 box with stroke 2.5 gives margin 3 and a 126 x
        // 86 bitmap. Bottom alignment then sets offsetY to 40, and centre alignment sets it to 20.
        side[axis] = (box[axis] > text[axis] ? box[axis] : text[axis]) + 2.0 * margin;
        // Written negated so that a NaN side also fails.
        if (!(side[axis] <= kMaxTextBitmapSide)) return false;
    }
    out->width = static_cast<int>(side[0]);
    out->height = static_cast<int>(side[1]);
    out->margin = static_cast<int>(margin);
    if (box[1] > text[1] && alignV != TextAlignV::Top) {
        const double spare = box[1] - text[1];
        out->offsetY = static_cast<int>(alignV == TextAlignV::Bottom ? spare : std::trunc(spare / 2.0));
    }
    return true;
}

TextRenderer& TextRenderer::shared() {
    static TextRenderer renderer;
    return renderer;
}

namespace {

TextStatus prepare(FontRegistry& fonts, const char* utf8, const std::string& fontName, float fontSize,
                   float maxWidth, float maxHeight, TextLayout* layout) {
    if (!utf8) return TextStatus::Empty;
    // A null text returns Empty before the size is checked. A bad size fails before decoding, even
    // when the text is not UTF-8.
    if (!(std::isfinite(fontSize) && fontSize > 0.0f && fontSize <= kMaxFontSize)) return TextStatus::BadSize;
    std::u32string text;
    if (!decodeUtf8(utf8, std::strlen(utf8), &text)) return TextStatus::InvalidText;
    // The system face is looked up first and passed as the fallback, so characters the named face
    // lacks still draw.
    FT_Face system = fonts.systemFace();
    FT_Face face = fonts.find(FontRegistry::bareFontName(fontName));
    if (!face) face = system;
    if (!face) return TextStatus::NoFont;
    // The bounds go through wholeBox, so fractions are truncated and values under 1 become 0,
    // which means unbounded.
    if (!layout->build(text, face, system, fontSize, wholeBox(maxWidth), wholeBox(maxHeight))) {
        return TextStatus::NoFont;
    }
    return TextStatus::Ok;
}

} // namespace

TextStatus TextRenderer::measure(const char* utf8, const std::string& fontName, float fontSize,
                                 float maxWidth, float maxHeight, float* width, float* height) {
    *width = *height = 0.0f;
    TextLayout layout;
    const TextStatus status = prepare(fonts_, utf8, fontName, fontSize, maxWidth, maxHeight, &layout);
    // Any failure leaves the reported size at 0 x 0.
    if (status != TextStatus::Ok) return status;
    *width = static_cast<float>(layout.width());
    *height = static_cast<float>(layout.height());
    return TextStatus::Ok;
}

TextStatus TextRenderer::draw(const char* utf8, const TextStyle& style, TextImage* image) {
    // Cleared first, so every failing status returns an empty image.
    image->reset(nullptr, 0, 0);
    TextLayout layout;
    TextStatus status =
        prepare(fonts_, utf8, style.fontName, style.fontSize, style.boxWidth, style.boxHeight, &layout);
    if (status != TextStatus::Ok) return status;

    const bool stroked = strokeUsable(style);
    // An unusable stroke (disabled, not finite or not above 0) is ignored rather than failing;
    // only a usable one is checked against the size limit.
    if (stroked && style.strokeSize > kMaxFontSize) return TextStatus::BadSize;
    TextBitmapGeometry geometry;
    if (!computeTextBitmapGeometry(layout.width(), layout.height(), style.boxWidth, style.boxHeight,
                                   style.alignV, stroked ? style.strokeSize : 0.0f, &geometry)) {
        return TextStatus::TooLarge;
    }
    // Happens for an empty text in an unbounded box without a stroke.
    if (geometry.width == 0 || geometry.height == 0) return TextStatus::Empty;
    const size_t bytes = static_cast<size_t>(geometry.width) * geometry.height * 4;
    // calloc zeroes the block, so untouched pixels stay fully transparent.
    auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!pixels) return TextStatus::OutOfMemory;
    const Canvas canvas{pixels, geometry.width, geometry.height};

    if (stroked) {
        FT_Stroker stroker = nullptr;
        // If the stroker cannot be created, the text is drawn with the fill alone.
        if (FT_Stroker_New(fonts_.library(), &stroker) == 0) {
            // The radius is in 26.6: strokeSize × 32 is half the size in pixels, so 3 px gives 96,
            // a 1.5 px radius.
            const auto radius = static_cast<FT_Fixed>(std::lround(style.strokeSize * 32.0));
            FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            drawText(canvas, layout, geometry, style.alignH, stroker, style.stroke);
            FT_Stroker_Done(stroker);
        }
    }
    // Drawn after the stroke, so the fill covers the outline where they overlap.
    drawText(canvas, layout, geometry, style.alignH, nullptr, style.fill);
    image->reset(pixels, geometry.width, geometry.height);
    return TextStatus::Ok;
}

} // namespace host
