/*
 * Wraps cairo calls into small drawing primitives that act on a Canvas's cairo context. Gradients,
 * glows and the coin face each build a pattern, fill the current path with it and destroy the
 * pattern, while ellipse only adds a path and leaves the filling to its caller. smallGhost and
 * cashCoin build on glow, ellipse and the Canvas's colour and text calls. The path is always built
 * before the source is set and the fill happens last.
 */
#include "tools/assetgen/Shapes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

void verticalGradient(Canvas& canvas, double x, double y, double w, double h, Rgb top, Rgb bottom) {
    cairo_t* cr = canvas.cr();
    // The gradient line runs from y to y + h in user space, so the top colour sits on the
    // rectangle's top edge whatever x and w are.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// The fill colour goes on first and cairo_fill_preserve keeps the path for the stroke, which then
// uses the line colour with round joins and consumes the path.
void fillAndStroke(Canvas& canvas, Rgb fill, Rgb line, double width, double fillAlpha) {
    canvas.setColour(fill, fillAlpha);
    cairo_fill_preserve(canvas.cr());
    canvas.setColour(line);
    cairo_set_line_width(canvas.cr(), width);
    cairo_set_line_join(canvas.cr(), CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(canvas.cr());
}

// Scales a unit circle to rx by ry; save and restore confine the scale to the path's coordinates
// so later line widths are not stretched. ellipse(c, 50, 50, 10, 5) adds a 20 by 10 outline, and
// new_sub_path stops a joining line from any current point.
void ellipse(Canvas& canvas, double cx, double cy, double rx, double ry) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void glow(Canvas& canvas, double cx, double cy, double radius, Rgb colour, double alpha) {
    cairo_t* cr = canvas.cr();
    // The arc limits the fill to the circle, where the radial pattern has already faded to zero
    // alpha at the edge.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(pattern, 0, colour.r, colour.g, colour.b, alpha);
    cairo_pattern_add_color_stop_rgba(pattern, 1, colour.r, colour.g, colour.b, 0);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// size is the body's width (r = size / 2) and the hem hangs at cy + 0.7 size; for size 40, r is 20
// and the hem sits 28 pixels below cy.
void smallGhost(Canvas& canvas, double cx, double cy, double size, double alpha) {
    cairo_t* cr = canvas.cr();
    const double r = size / 2;
    glow(canvas, cx, cy + size * 0.2, size, {0.7, 0.85, 1}, alpha * 0.4);
    cairo_move_to(cr, cx - r, cy + size * 0.7);
    cairo_line_to(cr, cx - r, cy);
    cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
    cairo_line_to(cr, cx + r, cy + size * 0.7);
    // Three scallops, each a third of the width, run right to left along the hem; for size 30, x0
    // is cx + 5, cx - 5 and cx - 15, and the last ends at cx - r, where close_path returns to the
    // start.
    for (int i = 0; i < 3; ++i) {
        const double x0 = cx + r - (i + 1) * size / 3;
        cairo_curve_to(cr, x0 + size * 0.25, cy + size * 0.5, x0 + size * 0.08, cy + size * 0.5, x0,
                       cy + size * 0.7);
    }
    cairo_close_path(cr);
    canvas.setColour({0.9, 0.95, 1}, alpha);
    cairo_fill(cr);
    // Both eyes join one path so a single dark fill at the ghost's alpha paints them together.
    ellipse(canvas, cx - r * 0.38, cy + r * 0.05, r * 0.16, r * 0.22);
    ellipse(canvas, cx + r * 0.38, cy + r * 0.05, r * 0.16, r * 0.22);
    canvas.setColour({0.05, 0.05, 0.12}, alpha);
    cairo_fill(cr);
}

void cashCoin(Canvas& canvas, double cx, double cy, double radius, Rgb metal) {
    cairo_t* cr = canvas.cr();
    const Rgb dark = shade(metal, -0.45);
    // The highlight's centre is offset up and left of the coin's centre, so the light shade sits
    // toward the top left and the plain metal reaches the rim.
    cairo_pattern_t* pattern =
        cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.3, radius * 0.1, cx, cy, radius);
    const Rgb light = shade(metal, 0.45);
    cairo_pattern_add_color_stop_rgb(pattern, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, metal.r, metal.g, metal.b);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    const double hole = radius * 0.28;
    cairo_rectangle(cr, cx + hole, cy - hole, -2 * hole, 2 * hole); // counter-clockwise: a hole
    // Even-odd leaves the square empty; the rule goes back to winding below so later paths are not
    // affected.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source(cr, pattern);
    // The path is kept so the dark stroke outlines both the rim and the hole; its width is at
    // least 1 pixel, 1.4 for radius 20.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
    canvas.setColour(dark);
    cairo_set_line_width(cr, std::max(1.0, radius * 0.07));
    cairo_stroke(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Inner rim.
    cairo_arc(cr, cx, cy, radius * 0.78, 0, 2 * M_PI);
    cairo_set_line_width(cr, std::max(0.8, radius * 0.04));
    canvas.setColour(dark, 0.8);
    cairo_stroke(cr);
    // Characters appear only on coins of radius 18 or more, where the text size is already about
    // 6.1 pixels.
    if (radius >= 18) {
        TextStyle style;
        style.size = radius * 0.34;
        style.colour = dark;
        style.bold = true;
        // Read top, bottom, right, left.
        canvas.text("开", cx, cy - radius * 0.53, style);
        canvas.text("元", cx, cy + radius * 0.53, style);
        canvas.text("通", cx + radius * 0.53, cy, style);
        canvas.text("宝", cx - radius * 0.53, cy, style);
    }
}

} // namespace assetgen
