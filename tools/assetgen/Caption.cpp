#include "tools/assetgen/Caption.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/ResourceTable.h"

#include <cairo.h>

#include <cmath>

namespace assetgen {
namespace {

TextStyle captionStyle(double size) {
    TextStyle style;
    style.size = size;
    style.colour = {1, 1, 1};
    return style;
}

// Width and height of the tag around `text`, in screen pixels.
void tagSize(Canvas& canvas, const std::string& text, double size, int* width, int* height) {
    double w = 0, h = 0;
    canvas.measure(text, captionStyle(size), &w, &h);
    *width = static_cast<int>(std::ceil(w + 2 * kCaptionPadX * size));
    *height = static_cast<int>(std::ceil(h + 2 * kCaptionPadY * size));
}

} // namespace

void captionTag(Canvas& canvas, const std::string& text, double cx, double cy, double size,
                double shownScale) {
    int width = 0, height = 0;
    tagSize(canvas, text, size, &width, &height);
    Canvas tag(width, height, false);
    tag.roundedRect(0, 0, width, height, size * 0.45);
    tag.setColour({0.08, 0.06, 0.05}, 0.72);
    cairo_fill(tag.cr());
    tag.text(text, width / 2.0, height / 2.0, captionStyle(size));
    cairo_surface_flush(tag.surface());

    // A picture shown at half size is read every two texels: a one-texel stroke
    // drawn into it can fall between the reads. Enlarged from the screen's
    // resolution, every stroke spans a screen pixel's worth of texels.
    const double enlarge = 1 / shownScale;
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_translate(cr, std::round(cx - width * enlarge / 2), std::round(cy - height * enlarge / 2));
    cairo_scale(cr, enlarge, enlarge);
    cairo_set_source_surface(cr, tag.surface(), 0, 0);
    const bool whole = std::fabs(enlarge - std::round(enlarge)) < 1e-6;
    cairo_pattern_set_filter(cairo_get_source(cr), whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

void drawCaption(Canvas& canvas, const ImageEntry& entry) {
    if (!showsCaption(entry)) return;
    const double scale = entry.shownScale, size = kCaptionSize;
    const double shownWidth = entry.width * scale, shownHeight = entry.height * scale;
    std::string text = entry.caption;
    int width = 0, height = 0;
    if (*entry.english) {
        // Beside the Chinese where the line fits; under it where the two lines
        // take at most half the picture.
        const std::string beside = text + " " + entry.english;
        const std::string under = text + "\n" + entry.english;
        tagSize(canvas, beside, size, &width, &height);
        if (width + 2 <= shownWidth) {
            text = beside;
        } else {
            tagSize(canvas, under, size, &width, &height);
            if (width + 2 <= shownWidth && height <= shownHeight / 2) text = under;
        }
    }
    tagSize(canvas, text, size, &width, &height);
    // Centred, its bottom a screen pixel above the picture's.
    captionTag(canvas, text, entry.width / 2.0, (shownHeight - 1 - height / 2.0) / scale, size, scale);
}

} // namespace assetgen
