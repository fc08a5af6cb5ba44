#include "tools/assetgen/Caption.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/ResourceTable.h"

#include <cairo.h>

#include <algorithm>
#include <string>

namespace assetgen {

void captionTag(Canvas& canvas, const char* text, double cx, double cy, double size) {
    TextStyle style;
    style.size = size;
    style.colour = {1, 1, 1};
    double w = 0, h = 0;
    canvas.measure(text, style, &w, &h);
    const double padX = size * 0.35, padY = size * 0.1;
    canvas.roundedRect(cx - w / 2 - padX, cy - h / 2 - padY, w + 2 * padX, h + 2 * padY, size * 0.45);
    canvas.setColour({0.08, 0.06, 0.05}, 0.72);
    cairo_fill(canvas.cr());
    canvas.text(text, cx, cy, style);
}

// About 10 points high on screen.
void drawCaption(Canvas& canvas, const ImageEntry& entry) {
    if (!showsCaption(entry)) return;
    const double size = std::min(10.0 / entry.shownScale, entry.height * 0.28);
    std::string text = entry.caption;
    if (*entry.english) {
        TextStyle style;
        style.size = size;
        double width = 0;
        const std::string both = text + " " + entry.english;
        canvas.measure(both, style, &width, nullptr);
        if (width + size <= entry.width) text = both;
    }
    captionTag(canvas, text.c_str(), entry.width / 2.0, entry.height - size * 0.75, size);
}

} // namespace assetgen
