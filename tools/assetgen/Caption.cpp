#include "tools/assetgen/Caption.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/ResourceTable.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

void captionTag(Canvas& canvas, const std::string& text, double cx, double cy, double size,
                double shownScale) {
    TextStyle style;
    style.size = size;
    style.colour = {1, 1, 1};
    double w = 0, h = 0;
    canvas.measure(text, style, &w, &h);
    const double padX = size * 0.35, padY = size * 0.1;
    Canvas tag(static_cast<int>(std::ceil(w + 2 * padX)), static_cast<int>(std::ceil(h + 2 * padY)), false);
    tag.roundedRect(0, 0, tag.width(), tag.height(), size * 0.45);
    tag.setColour({0.08, 0.06, 0.05}, 0.72);
    cairo_fill(tag.cr());
    tag.text(text, tag.width() / 2.0, tag.height() / 2.0, style);
    cairo_surface_flush(tag.surface());

    // A picture shown at half size is read every two texels: a one-texel stroke
    // drawn into it can fall between the reads. Enlarged from the screen's
    // resolution, every stroke spans a screen pixel's worth of texels.
    const double enlarge = 1 / shownScale;
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_translate(cr, std::round(cx - tag.width() * enlarge / 2),
                    std::round(cy - tag.height() * enlarge / 2));
    cairo_scale(cr, enlarge, enlarge);
    cairo_set_source_surface(cr, tag.surface(), 0, 0);
    const bool whole = std::fabs(enlarge - std::round(enlarge)) < 1e-6;
    cairo_pattern_set_filter(cairo_get_source(cr), whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

// About 10 points high on screen.
void drawCaption(Canvas& canvas, const ImageEntry& entry) {
    if (!showsCaption(entry)) return;
    const double scale = entry.shownScale;
    const double size = std::min(10.0, entry.height * scale * 0.28);
    std::string text = entry.caption;
    if (*entry.english) {
        TextStyle style;
        style.size = size;
        double width = 0;
        const std::string both = text + " " + entry.english;
        canvas.measure(both, style, &width, nullptr);
        if (width + size <= entry.width * scale) text = both;
    }
    captionTag(canvas, text, entry.width / 2.0, entry.height - size * 0.75 / scale, size, scale);
}

} // namespace assetgen
