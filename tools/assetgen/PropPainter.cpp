/*
 * Paints the scene props and inventory items. Each painter draws straight onto the given Canvas in
 * proportions of its width and height, takes its main colour from the entry's colour where it uses
 * one, and chooses a layout from its variant. paintProp picks the painter from entry.art and
 * returns false for kinds it does not draw. Small reusable parts (leaf, blossom, branchShape,
 * bowlShape) are composed by several painters, and the rest build on the helpers from Shapes.h.
 * Pictures that need a label call captionTag with the entry's shownScale, and scattered details
 * come from Random objects built with constant seeds.
 */
#include "tools/assetgen/PropPainter.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Caption.h"
#include "tools/assetgen/ResourceTable.h"
#include "tools/assetgen/Shapes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// The dark outline colour shared by many props, and the red used for seals, text and cords.
constexpr Rgb kPropInk{0.16, 0.1, 0.06};
constexpr Rgb kRed{0.75, 0.1, 0.08};

// A paper charm: a slip 4 px in from the sides, a red inner border 8 px in, a two-character word
// set in two rows, and a red brush scrawl below it.
void talisman(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb paper = rgb(e.colour);
    cairo_rectangle(cr, 4, 2, w - 8, h - 4);
    fillAndStroke(c, paper, shade(paper, -0.35), 2);
    cairo_rectangle(cr, 8, 6, w - 16, h - 12);
    c.setColour(kRed);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    static const char* const kWords[] = {"敕令", "镇邪", "驱鬼"};
    // variant % 3 picks the word, so variants 3, 4 and 5 repeat 0, 1 and 2.
    const char* words = kWords[e.variant % 3];
    TextStyle style;
    style.size = w * 0.36;
    style.colour = kRed;
    style.bold = true;
    // Each of these characters takes three bytes in UTF-8. The first three bytes are therefore the
    // first character and the next three the second, drawn one above the other at 20% and 42% of
    // the height.
    c.text(std::string(words, 3), w / 2, h * 0.2, style);
    c.text(std::string(words + 3, 3), w / 2, h * 0.42, style);
    // The brush stroke of a spell under the words.
    cairo_move_to(cr, w * 0.5, h * 0.55);
    // Two cubic curves zigzag down from 55% to 93% of the height, swinging from side to side.
    cairo_curve_to(cr, w * 0.1, h * 0.62, w * 0.9, h * 0.7, w * 0.3, h * 0.76);
    cairo_curve_to(cr, w * 0.8, h * 0.82, w * 0.2, h * 0.88, w * 0.5, h * 0.93);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// A bronze plaque with one engraved character. Variant 1 is the bag icon: a smaller plaque
// starting 22 px down, hung from a red cord.
void nameplate(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb bronze = rgb(e.colour);
    double x = 2, y = 2, pw = w - 4, ph = h - 4;
    if (e.variant == 1) { // bag icon: a plaque hanging from a red cord
        x = 8, y = 22, pw = w - 16, ph = h * 0.52;
        // The cord is a V from 30% and 70% of the width, just inside the plaque's top edge, up to
        // a point 4 px below the top. It is stroked before the plaque, which covers its lower
        // ends.
        cairo_move_to(cr, w * 0.3, y + 2);
        cairo_line_to(cr, w * 0.5, 4);
        cairo_line_to(cr, w * 0.7, y + 2);
        c.setColour(kRed);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    c.roundedRect(x, y, pw, ph, ph * 0.12);
    // The outline width is 6% of the plaque's height, but at least 1.5. Example: a 64 px high bag
    // icon gives ph 33.28 and a 2.0 px outline.
    fillAndStroke(c, bronze, shade(bronze, -0.55), std::max(1.5, ph * 0.06));
    // The engraved inner border is inset 10% horizontally and 15% vertically.
    c.roundedRect(x + pw * 0.1, y + ph * 0.15, pw * 0.8, ph * 0.7, ph * 0.08);
    c.setColour(shade(bronze, -0.3));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TextStyle style;
    style.size = ph * 0.5;
    style.colour = shade(bronze, -0.7);
    style.bold = true;
    c.text("铭", x + pw / 2, y + ph / 2, style);
}

// A tapering branch from (x0, y0) to (x1, y1) with twigs and a few leaves.
void branchShape(Canvas& c, double x0, double y0, double x1, double y1, double thick, Rgb bark) {
    cairo_t* cr = c.cr();
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // (nx, ny) is the unit normal to the branch, and the two ends must differ because len is a
    // divisor. The outline leaves one base corner, bulges out to 0.6 thickness on that side, meets
    // at the tip (x1, y1), and returns closer to the axis on the other side, so the branch tapers
    // to a point.
    const double nx = -dy / len, ny = dx / len;
    cairo_move_to(cr, x0 + nx * thick / 2, y0 + ny * thick / 2);
    cairo_curve_to(cr, x0 + dx * 0.4 + nx * thick * 0.5, y0 + dy * 0.4 + ny * thick * 0.6,
                   x0 + dx * 0.7 + nx * thick * 0.3, y0 + dy * 0.7 + ny * thick * 0.3, x1, y1);
    cairo_curve_to(cr, x0 + dx * 0.7 - nx * thick * 0.2, y0 + dy * 0.7 - ny * thick * 0.2,
                   x0 + dx * 0.4 - nx * thick * 0.4, y0 + dy * 0.4 - ny * thick * 0.5, x0 - nx * thick / 2,
                   y0 - ny * thick / 2);
    cairo_close_path(cr);
    // The outline width is 8% of the thickness, but at least 1 px.
    fillAndStroke(c, bark, shade(bark, -0.5), std::max(1.0, thick * 0.08));
    // Twigs.
    for (double t : {0.35, 0.62}) {
        const double bx = x0 + dx * t, by = y0 + dy * t;
        const double side = t < 0.5 ? 1 : -1;
        cairo_move_to(cr, bx, by);
        cairo_line_to(cr, bx + dx * 0.15 + nx * side * len * 0.16, by + dy * 0.15 + ny * side * len * 0.16);
        c.setColour(shade(bark, -0.2));
        cairo_set_line_width(cr, std::max(1.5, thick * 0.28));
        // The round cap stays set on the context after this painter returns.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        ellipse(c, bx + dx * 0.15 + nx * side * len * 0.16, by + dy * 0.15 + ny * side * len * 0.16,
                thick * 0.45, thick * 0.28);
        fillAndStroke(c, {0.45, 0.55, 0.2}, {0.25, 0.32, 0.1}, 1);
    }
}

// Variant 1 is a thinner diagonal branch from lower left to upper right; otherwise the branch is
// thick and nearly level across almost the full width. Example at 200 by 100: from (6, 55) to
// (194, 42), 24 px thick.
void branch(Canvas& c, const ImageEntry& e) {
    const double w = c.width(), h = c.height();
    if (e.variant == 1)
        branchShape(c, w * 0.1, h * 0.78, w * 0.92, h * 0.18, h * 0.14, rgb(e.colour));
    else
        branchShape(c, w * 0.03, h * 0.55, w * 0.97, h * 0.42, h * 0.24, rgb(e.colour));
}

// A close-up of the branch to cut. The log's corner radius of 0.26 h is nearly half its 0.56 h
// height, so its ends are almost round.
void branchCloseUp(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb bark = rgb(e.colour);
    // Thick log-like branch along the picture, bark lines, a dashed mark where it is cut.
    c.roundedRect(6, h * 0.22, w - 12, h * 0.56, h * 0.26);
    fillAndStroke(c, bark, shade(bark, -0.55), 3);
    c.setColour(shade(bark, -0.35));
    cairo_set_line_width(cr, 1.5);
    // The seed is a constant, not taken from the entry, so every close-up gets the same seed.
    Random random(7);
    for (int i = 0; i < 14; ++i) {
        // Fourteen bark lines are spaced evenly from x 20, each shifted by up to 4 px either way.
        // Example: on a 400 px picture the spacing is 360 / 14, about 25.7 px.
        const double x = 20 + i * (w - 40) / 14 + random.range(-4, 4);
        cairo_move_to(cr, x, h * 0.3);
        cairo_curve_to(cr, x + 8, h * 0.42, x - 6, h * 0.58, x + 4, h * 0.7);
        cairo_stroke(cr);
    }
    ellipse(c, w * 0.28, h * 0.5, 9, 6);
    fillAndStroke(c, shade(bark, -0.3), shade(bark, -0.6), 1.5);
    const double dash[] = {6, 4};
    // Dashes of 6 on and 4 off mark the cut straight down the middle.
    cairo_set_dash(cr, dash, 2, 0);
    c.setColour({1, 0.92, 0.4});
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, w * 0.5, h * 0.08);
    cairo_line_to(cr, w * 0.5, h * 0.92);
    cairo_stroke(cr);
    // Clears the dash so that nothing stroked afterwards on this context comes out dashed.
    cairo_set_dash(cr, nullptr, 0, 0);
    // The label sits in the right half, clear of the cut line at the centre.
    captionTag(c, "树枝 · 可砍", w * 0.75, h * 0.5, kCaptionSize, e.shownScale);
}

// A wooden sword drawn in its own frame, with the origin at the pommel and x running along the
// blade. The default lies level from near the left edge. Variant 1 is rotated 45 degrees upward
// from near the bottom left and made longer and thinner so it spans the diagonal.
void sword(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb wood = rgb(e.colour);
    cairo_save(cr);
    double length = w * 0.94, thick = h * 0.28;
    if (e.variant == 1) {
        cairo_translate(cr, w * 0.1, h * 0.9);
        cairo_rotate(cr, -M_PI / 4);
        // Example at 64 by 64: the origin is (6.4, 57.6) and the length 70.4, so the tip lands
        // near (56.2, 7.8).
        length = w * 1.1, thick = h * 0.16;
    } else {
        cairo_translate(cr, w * 0.03, h * 0.5);
    }
    // Handle, guard, blade with a pointed tip, a red tassel at the pommel.
    cairo_rectangle(cr, 0, -thick * 0.3, length * 0.22, thick * 0.6);
    fillAndStroke(c, shade(wood, -0.45), kPropInk, 1.2);
    cairo_rectangle(cr, length * 0.22, -thick * 0.8, length * 0.04, thick * 1.6);
    fillAndStroke(c, {0.75, 0.6, 0.2}, kPropInk, 1.2);
    cairo_move_to(cr, length * 0.26, -thick * 0.42);
    cairo_line_to(cr, length * 0.9, -thick * 0.42);
    cairo_line_to(cr, length, 0);
    cairo_line_to(cr, length * 0.9, thick * 0.42);
    cairo_line_to(cr, length * 0.26, thick * 0.42);
    cairo_close_path(cr);
    fillAndStroke(c, wood, shade(wood, -0.5), 1.5);
    // A ridge line runs down the blade's centre.
    cairo_move_to(cr, length * 0.28, 0);
    cairo_line_to(cr, length * 0.95, 0);
    c.setColour(shade(wood, -0.25));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The tassel hangs from the pommel as a curve from the origin down to 1.3 thicknesses below
    // it, at least 2 px wide.
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, -length * 0.02, thick * 0.6, length * 0.02, thick, 0, thick * 1.3);
    c.setColour(kRed);
    cairo_set_line_width(cr, std::max(2.0, thick * 0.15));
    cairo_stroke(cr);
    // The restore undoes the translation and rotation, so later drawing uses the canvas's own
    // coordinates.
    cairo_restore(cr);
}

// A pointed leaf of the given length, centred on (cx, cy) and turned by angle radians. Both edges
// are cubics whose control points lie 0.32 length off the axis, so each side bulges 0.24 length
// and the leaf is about half as wide as it is long. A midrib is stroked over it.
void leaf(Canvas& c, double cx, double cy, double length, double angle, Rgb colour) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -length / 2, 0);
    cairo_curve_to(cr, -length / 4, -length * 0.32, length / 4, -length * 0.32, length / 2, 0);
    cairo_curve_to(cr, length / 4, length * 0.32, -length / 4, length * 0.32, -length / 2, 0);
    cairo_close_path(cr);
    fillAndStroke(c, colour, shade(colour, -0.45), 1);
    cairo_move_to(cr, -length / 2, 0);
    cairo_line_to(cr, length / 2, 0);
    c.setColour(shade(colour, -0.35));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void dryLeaves(Canvas& c, const ImageEntry& e) {
    const double w = c.width(), h = c.height();
    // The seed changes with the variant, so each variant's pile gets its own seed.
    Random random(11 + e.variant);
    const Rgb base = rgb(e.colour);
    // Eleven leaves land in the middle 60% of the width, between 35% and 75% of the height, each
    // 0.25 to 0.38 w long. Angles up to pi are enough because the leaf looks the same after a half
    // turn. Shades vary by up to 0.25 either way, and later leaves cover earlier ones.
    for (int i = 0; i < 11; ++i) {
        const double x = random.range(w * 0.2, w * 0.8), y = random.range(h * 0.35, h * 0.75);
        leaf(c, x, y, random.range(w * 0.25, w * 0.38), random.range(0, M_PI),
             shade(base, random.range(-0.25, 0.25)));
    }
}

void woodShavings(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    Random random(5);
    const Rgb wood = rgb(e.colour);
    for (int i = 0; i < 7; ++i) {
        const double x = random.range(w * 0.15, w * 0.85), y = random.range(h * 0.3, h * 0.7);
        // The path is empty after the previous stroke, so the first cairo_line_to acts as a
        // move_to and each curl starts at its own centre.
        cairo_new_sub_path(cr);
        // Two turns of a spiral in steps of 0.2 radians (63 points), with radius 2 + 1.4 t, so the
        // outer end lies about 19.4 px out. y is squashed to 60% so the curl looks tilted.
        for (double t = 0; t < 4 * M_PI; t += 0.2) {
            const double r = 2 + t * 1.4;
            cairo_line_to(cr, x + r * std::cos(t), y + r * std::sin(t) * 0.6);
        }
        // Shades lean darker, ranging from 0.3 towards black to 0.1 towards white.
        c.setColour(shade(wood, random.range(-0.3, 0.1)));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    }
}

void rope(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb red = rgb(e.colour);
    // Each of the four loops moves right by 3% of the width and down by 2% of the height, and
    // shrinks by the same amounts, so the coils drift like a wound cord.
    const double cx = w * 0.42, cy = h * 0.48, rx = w * 0.3, ry = h * 0.3;
    for (int i = 0; i < 4; ++i) {
        ellipse(c, cx + i * w * 0.03, cy + i * h * 0.02, rx - i * w * 0.03, ry - i * h * 0.02);
        c.setColour(shade(red, -0.45));
        // Each loop is stroked twice on the same path, first as a wide dark line and then as a
        // narrower red one on top, leaving a dark edge. Example: at 100 px high the widths are 12
        // and 7, which gives a 2.5 px edge on either side.
        cairo_set_line_width(cr, h * 0.12);
        cairo_stroke_preserve(cr);
        c.setColour(red);
        cairo_set_line_width(cr, h * 0.07);
        cairo_stroke(cr);
    }
    // The loose end leaves the outer coil's lower right and curls out to 96% of the width, with
    // round caps.
    cairo_move_to(cr, cx + rx * 0.9, cy + ry * 0.5);
    cairo_curve_to(cr, w * 0.85, h * 0.9, w * 0.9, h * 0.5, w * 0.96, h * 0.8);
    c.setColour(red);
    cairo_set_line_width(cr, h * 0.08);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Five round petals of radius 0.5 r, their centres 0.55 r out and 72 degrees apart starting
// straight up, then a yellow centre of 0.28 r drawn over them.
void blossom(Canvas& c, double cx, double cy, double radius, Rgb petal) {
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * M_PI / 5 - M_PI / 2;
        ellipse(c, cx + std::cos(a) * radius * 0.55, cy + std::sin(a) * radius * 0.55, radius * 0.5,
                radius * 0.5);
        fillAndStroke(c, petal, shade(petal, -0.4), 1);
    }
    ellipse(c, cx, cy, radius * 0.28, radius * 0.28);
    fillAndStroke(c, {0.98, 0.85, 0.2}, {0.6, 0.45, 0.1}, 1);
}

void flower(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // The stem is drawn first, then the two leaves, then the blossom; the blossom's size of 0.26
    // min(w, h) covers the stem's top at 35% of the height.
    cairo_move_to(cr, w * 0.5, h * 0.95);
    cairo_curve_to(cr, w * 0.45, h * 0.7, w * 0.55, h * 0.5, w * 0.5, h * 0.35);
    c.setColour({0.2, 0.5, 0.15});
    cairo_set_line_width(cr, std::max(2.0, w * 0.05));
    cairo_stroke(cr);
    leaf(c, w * 0.35, h * 0.68, w * 0.32, -0.6, {0.3, 0.62, 0.22});
    leaf(c, w * 0.65, h * 0.6, w * 0.32, 0.6, {0.3, 0.62, 0.22});
    blossom(c, w * 0.5, h * 0.3, std::min(w, h) * 0.26, rgb(e.colour));
}

// Ignores the entry and uses a fixed bronze. Parts are drawn from the bottom up, each overlapping
// the one below: base, column, drip tray, red candle, glow, then the flame on top of the glow.
void candleStand(Canvas& c, const ImageEntry&) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb bronze{0.55, 0.38, 0.15};
    ellipse(c, w / 2, h * 0.9, w * 0.32, h * 0.07);
    fillAndStroke(c, bronze, kPropInk, 1.5);
    cairo_rectangle(cr, w * 0.45, h * 0.5, w * 0.1, h * 0.4);
    fillAndStroke(c, bronze, kPropInk, 1.5);
    ellipse(c, w / 2, h * 0.5, w * 0.22, h * 0.05);
    fillAndStroke(c, bronze, kPropInk, 1.5);
    cairo_rectangle(cr, w * 0.4, h * 0.25, w * 0.2, h * 0.24);
    fillAndStroke(c, {0.8, 0.12, 0.1}, {0.4, 0.05, 0.05}, 1.2);
    glow(c, w / 2, h * 0.15, w * 0.2, {1, 0.8, 0.3}, 0.7);
    ellipse(c, w / 2, h * 0.16, w * 0.05, h * 0.08);
    fillAndStroke(c, {1, 0.75, 0.2}, {0.9, 0.4, 0.1}, 1);
}

void coin(Canvas& c, const ImageEntry& e) {
    const double w = c.width(), h = c.height();
    // A radius of 0.46 of the shorter side leaves a small margin all round.
    cashCoin(c, w / 2, h / 2, std::min(w, h) * 0.46, rgb(e.colour));
}

void barrier(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb violet = rgb(e.colour);
    // A glowing seal standing in the archway: translucent veil, rune circle, lightning-like edges.
    c.roundedRect(w * 0.06, h * 0.03, w * 0.88, h * 0.94, w * 0.4);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(pattern, 0, violet.r, violet.g, violet.b, 0.75);
    cairo_pattern_add_color_stop_rgba(pattern, 0.5, 0.85, 0.7, 1.0, 0.35);
    cairo_pattern_add_color_stop_rgba(pattern, 1, violet.r, violet.g, violet.b, 0.75);
    cairo_set_source(cr, pattern);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
    c.setColour({0.95, 0.85, 1.0}, 0.9);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    glow(c, w / 2, h * 0.42, w * 0.45, {1, 0.9, 1}, 0.5);
    const double r = w * 0.32, cx = w / 2, cy = h * 0.42;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    // A new sub-path stops cairo_arc from joining the outer circle to the inner one with a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r * 0.78, 0, 2 * M_PI);
    // The lines join points on the inner circle, starting a new sub-path on each even step, and
    // are stroked together with both circles.
    for (int i = 0; i < 6; ++i) { // two triangles: a six-pointed seal
        const double a = i * M_PI / 3 - M_PI / 2;
        if (i % 2 == 0) cairo_move_to(cr, cx + r * 0.78 * std::cos(a), cy + r * 0.78 * std::sin(a));
        const double b = a + 2 * M_PI / 3;
        cairo_line_to(cr, cx + r * 0.78 * std::cos(b), cy + r * 0.78 * std::sin(b));
    }
    c.setColour({1, 0.95, 0.6}, 0.95);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    TextStyle style;
    style.size = w * 0.22;
    style.colour = {1, 0.95, 0.6};
    style.bold = true;
    style.outline = 2;
    // The character is outlined in a darkened violet so it stays readable over the pale centre.
    style.outlineColour = shade(violet, -0.5);
    c.text("封", cx, cy, style);
}

// Ignores the entry. Both posts share one path and one fill, and are drawn before the board so the
// board covers their tops.
void noticeBoard(Canvas& c, const ImageEntry&) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb wood{0.5, 0.32, 0.16};
    cairo_rectangle(cr, w * 0.12, h * 0.3, w * 0.1, h * 0.68);
    cairo_rectangle(cr, w * 0.78, h * 0.3, w * 0.1, h * 0.68);
    fillAndStroke(c, shade(wood, -0.2), kPropInk, 1.5);
    cairo_rectangle(cr, w * 0.04, h * 0.08, w * 0.92, h * 0.6);
    fillAndStroke(c, wood, kPropInk, 2);
    // A roof beam: a 5 px line that peaks at the top centre and reaches 10% of the height at both
    // sides.
    cairo_move_to(cr, 0, h * 0.1);
    cairo_line_to(cr, w / 2, 0);
    cairo_line_to(cr, w, h * 0.1);
    c.setColour(shade(wood, -0.4));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_rectangle(cr, w * 0.14, h * 0.14, w * 0.72, h * 0.48);
    fillAndStroke(c, {0.95, 0.9, 0.75}, {0.6, 0.5, 0.3}, 1);
    TextStyle style;
    style.size = w * 0.2;
    style.colour = kRed;
    style.bold = true;
    c.text("告示", w / 2, h * 0.24, style);
    c.setColour(kPropInk, 0.7);
    cairo_set_line_width(cr, 1.5);
    // Four ruled lines start at 34% of the height, 6.5% apart (down to 53.5%), and are built into
    // one path and stroked once.
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, w * 0.22, h * (0.34 + i * 0.065));
        cairo_line_to(cr, w * 0.78, h * (0.34 + i * 0.065));
    }
    cairo_stroke(cr);
}

void noticeCloseUp(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    c.roundedRect(6, 6, w - 12, h - 12, 10);
    fillAndStroke(c, rgb(e.colour), {0.45, 0.3, 0.15}, 6);
    TextStyle title;
    title.size = 48;
    title.colour = kRed;
    title.bold = true;
    c.text("告示", w / 2, 54, title);
    TextStyle body;
    body.size = 26;
    body.colour = kPropInk;
    const char* const lines[] = {"此宅夜半闹鬼，结界封路。", "百鬼夜行，当在佳节；", "佳节之日铭牌归位，",
                                 "灯火一燃，结界自破。"};
    for (int i = 0; i < 4; ++i)
        c.text(lines[i], w / 2, 120 + i * 44, body);
    // The seal box starts 110 px from the right and 96 px from the bottom, so it ends 40 px and 26
    // px short of those edges.
    cairo_rectangle(cr, w - 110, h - 96, 70, 70);
    fillAndStroke(c, {0.85, 0.2, 0.15}, {0.6, 0.1, 0.05}, 2, 0.85);
    TextStyle seal;
    seal.size = 24;
    seal.colour = {1, 0.95, 0.9};
    seal.bold = true;
    c.text("官印", w - 75, h - 61, seal);
}

// Drawn over the background's closed steamer (100x80 at (140,132), scale 0.5): the
// same basket, its open top holding the buns (separate pictures), the lid lifted off
// with steam between, covering the closed lid behind.
void steamerOpen(Canvas& c, const ImageEntry& e) {
    // Coordinates are fixed pixels of the picture. The basket body runs from x 4 to 196 and y 96
    // to 158, with band lines at 118 and 140.
    cairo_t* cr = c.cr();
    const Rgb bamboo{0.78, 0.63, 0.4};
    const Rgb dark{0.4, 0.3, 0.18};
    cairo_rectangle(cr, 4, 96, 192, 62);
    fillAndStroke(c, bamboo, dark, 3);
    for (double y : {118.0, 140.0}) {
        cairo_move_to(cr, 4, y);
        cairo_line_to(cr, 196, y);
    }
    c.setColour(dark);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The rim ellipse is centred on the body's top edge, and the lighter inner ellipse 2 px lower
    // forms the open top.
    ellipse(c, 100, 96, 96, 32);
    fillAndStroke(c, bamboo, dark, 3);
    ellipse(c, 100, 98, 84, 26);
    fillAndStroke(c, {0.95, 0.92, 0.84}, shade(bamboo, -0.3), 2);
    // Seven steam puffs sit 26 px apart from x 22 to 178, with every other one 6 px lower. They
    // are drawn before the lid so the lid overlaps them.
    for (int i = 0; i < 7; ++i) {
        ellipse(c, 22 + i * 26, 60 + (i % 2) * 6, 18, 12);
        c.setColour({1, 1, 1}, 0.9);
        cairo_fill(cr);
    }
    // The lid is a dome closed by a straight edge from (6, 58) to (194, 40), tilted as if lifted,
    // with a knob near its top.
    cairo_move_to(cr, 6, 58);
    cairo_curve_to(cr, 24, -6, 160, -24, 194, 40);
    cairo_close_path(cr);
    fillAndStroke(c, shade(bamboo, 0.1), dark, 3);
    ellipse(c, 96, 14, 14, 7);
    fillAndStroke(c, dark, dark, 1);
    // The label is centred at (48, 135), on the basket's front between its bands.
    captionTag(c, "蒸笼", 48, 135, kCaptionSize, e.shownScale); // clear of the buns
}

void bun(Canvas& c, const ImageEntry& e) {
    const double w = c.width(), h = c.height();
    const Rgb dough = rgb(e.colour);
    // Draws one bun: a dome whose underside sags slightly, filled with a radial gradient from
    // white at a highlight up and left of centre to a darker dough colour at 1.2 rx.
    auto one = [&](double cx, double cy, double rx, double ry) {
        cairo_t* cr = c.cr();
        cairo_move_to(cr, cx - rx, cy + ry * 0.5);
        cairo_curve_to(cr, cx - rx, cy - ry * 1.1, cx + rx, cy - ry * 1.1, cx + rx, cy + ry * 0.5);
        cairo_curve_to(cr, cx + rx * 0.6, cy + ry * 0.8, cx - rx * 0.6, cy + ry * 0.8, cx - rx,
                       cy + ry * 0.5);
        cairo_close_path(cr);
        cairo_pattern_t* pattern =
            cairo_pattern_create_radial(cx - rx * 0.3, cy - ry * 0.4, 1, cx, cy, rx * 1.2);
        cairo_pattern_add_color_stop_rgb(pattern, 0, 1, 1, 0.98);
        // The channels are darkened unevenly (0.88, 0.84, 0.75), so the shading comes out warmer
        // than the dough colour.
        cairo_pattern_add_color_stop_rgb(pattern, 1, dough.r * 0.88, dough.g * 0.84, dough.b * 0.75);
        cairo_set_source(cr, pattern);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(pattern);
        c.setColour({0.55, 0.45, 0.3});
        // The outline is 7% of the half-width, but at least 1 px.
        cairo_set_line_width(cr, std::max(1.0, rx * 0.07));
        cairo_stroke(cr);
    };
    // Variant 1 is a plate of three: two buns side by side at 55% of the height, and a third
    // higher up in the middle, drawn last so it overlaps both. Otherwise a single bun nearly fills
    // the picture.
    if (e.variant == 1) {
        one(w * 0.33, h * 0.55, w * 0.26, h * 0.2);
        one(w * 0.67, h * 0.55, w * 0.26, h * 0.2);
        one(w * 0.5, h * 0.35, w * 0.26, h * 0.2);
    } else {
        one(w / 2, h * 0.55, w * 0.46, h * 0.42);
    }
}

// Ignores the entry. The handle is stroked twice on one path, wide and dark then narrow and light,
// with round caps, giving an outlined stick. The bowl is drawn after it and covers its lower end;
// a darker inner ellipse 5% of the height higher forms the hollow.
void ladle(Canvas& c, const ImageEntry&) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb wood{0.55, 0.4, 0.3};
    cairo_move_to(cr, w * 0.35, h * 0.45);
    cairo_line_to(cr, w * 0.97, h * 0.2);
    c.setColour(shade(wood, -0.5));
    cairo_set_line_width(cr, h * 0.14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke_preserve(cr);
    c.setColour(wood);
    cairo_set_line_width(cr, h * 0.09);
    cairo_stroke(cr);
    ellipse(c, w * 0.25, h * 0.55, w * 0.22, h * 0.3);
    fillAndStroke(c, wood, shade(wood, -0.5), 2);
    ellipse(c, w * 0.25, h * 0.5, w * 0.17, h * 0.17);
    c.setColour(shade(wood, -0.35));
    cairo_fill(cr);
}

void machete(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb steel = rgb(e.colour);
    cairo_save(cr);
    // By default the machete is drawn straight in the picture's own coordinates, with length w and
    // thickness h.
    double length = w, thick = h;
    if (e.variant == 1) {
        // Variant 1 is rotated 45 degrees upward from near the bottom left, then moved up by half
        // a thickness so the blade's band is centred on that diagonal instead of hanging below it.
        cairo_translate(cr, w * 0.12, h * 0.88);
        cairo_rotate(cr, -M_PI / 4);
        length = w * 1.05, thick = h * 0.42;
        cairo_translate(cr, 0, -thick / 2);
    }
    // Wooden handle on the left, broad blade with a hooked tip on the right.
    c.roundedRect(length * 0.02, thick * 0.4, length * 0.32, thick * 0.24, thick * 0.1);
    fillAndStroke(c, {0.45, 0.28, 0.12}, kPropInk, 1.5);
    // The handle runs to 34% of the length and the blade starts at 32%, drawn after it, so the
    // blade covers the handle's end.
    cairo_move_to(cr, length * 0.32, thick * 0.3);
    cairo_line_to(cr, length * 0.86, thick * 0.12);
    cairo_curve_to(cr, length * 0.98, thick * 0.1, length * 0.99, thick * 0.4, length * 0.9, thick * 0.5);
    cairo_line_to(cr, length * 0.9, thick * 0.88);
    cairo_line_to(cr, length * 0.32, thick * 0.75);
    cairo_close_path(cr);
    // The gradient runs across the blade in the rotated frame, from plain steel at the back to
    // lighter steel at the edge.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, thick * 0.1, 0, thick * 0.9);
    const Rgb light = shade(steel, 0.5);
    cairo_pattern_add_color_stop_rgb(pattern, 0, steel.r, steel.g, steel.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, light.r, light.g, light.b);
    cairo_set_source(cr, pattern);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
    c.setColour(kPropInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void mouse(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb fur = rgb(e.colour);
    // Variant 1 is a smaller mouse: 90% as wide, 0.3 h tall instead of 0.36 h, and centred higher,
    // at half the height.
    const double s = e.variant == 1 ? 0.9 : 1.0;
    const double cy = e.variant == 1 ? h * 0.5 : h * 0.58;
    const double bh = e.variant == 1 ? h * 0.3 : h * 0.36;
    // The tail is drawn first so the body ellipse covers its root.
    cairo_move_to(cr, w * 0.78, cy + bh * 0.5);
    cairo_curve_to(cr, w * 0.95, cy + bh, w * 1.0, cy - bh * 0.6, w * 0.98, cy - bh);
    c.setColour({0.85, 0.6, 0.6});
    cairo_set_line_width(cr, std::max(1.5, h * 0.04));
    cairo_stroke(cr);
    ellipse(c, w * 0.52, cy, w * 0.3 * s, bh);
    fillAndStroke(c, fur, shade(fur, -0.5), 1.5);
    // The head is a triangle whose point, the nose, is at 6% of the width. The ear, nose and eye
    // are circles sized from the width so they stay round.
    cairo_move_to(cr, w * 0.3, cy - bh * 0.7);
    cairo_line_to(cr, w * 0.06, cy + bh * 0.15);
    cairo_line_to(cr, w * 0.3, cy + bh * 0.6);
    cairo_close_path(cr);
    fillAndStroke(c, fur, shade(fur, -0.5), 1.5);
    ellipse(c, w * 0.32, cy - bh * 0.75, w * 0.08, w * 0.08);
    fillAndStroke(c, {0.95, 0.7, 0.75}, shade(fur, -0.5), 1.2);
    ellipse(c, w * 0.06, cy + bh * 0.15, w * 0.025, w * 0.025);
    c.setColour({0.9, 0.4, 0.5});
    cairo_fill(cr);
    ellipse(c, w * 0.2, cy - bh * 0.05, w * 0.025, w * 0.025);
    c.setColour(kPropInk);
    cairo_fill(cr);
}

// A bowl seen from the side with its rim at rimY. The body curves from the rim's left end down to
// a flat bottom 0.6 rx wide at depth and back up, closing straight along the rim. The body is near
// white; the glaze colour gives the outline and a band 30% of the way down, and a foot 0.12 depth
// tall sits under the bottom.
void bowlShape(Canvas& c, double cx, double rimY, double rx, double depth, Rgb glaze) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, cx - rx, rimY);
    cairo_curve_to(cr, cx - rx, rimY + depth * 0.9, cx - rx * 0.4, rimY + depth, cx - rx * 0.3, rimY + depth);
    cairo_line_to(cr, cx + rx * 0.3, rimY + depth);
    cairo_curve_to(cr, cx + rx * 0.4, rimY + depth, cx + rx, rimY + depth * 0.9, cx + rx, rimY);
    cairo_close_path(cr);
    fillAndStroke(c, {0.96, 0.97, 1.0}, shade(glaze, -0.5), 1.5);
    cairo_move_to(cr, cx - rx * 0.93, rimY + depth * 0.3);
    cairo_curve_to(cr, cx - rx * 0.5, rimY + depth * 0.45, cx + rx * 0.5, rimY + depth * 0.45, cx + rx * 0.93,
                   rimY + depth * 0.3);
    c.setColour(glaze);
    cairo_set_line_width(cr, std::max(1.5, depth * 0.12));
    cairo_stroke(cr);
    cairo_rectangle(cr, cx - rx * 0.3, rimY + depth, rx * 0.6, depth * 0.12);
    fillAndStroke(c, {0.9, 0.92, 0.95}, shade(glaze, -0.5), 1);
}

void bowl(Canvas& c, const ImageEntry& e) {
    const double w = c.width(), h = c.height();
    const Rgb glaze = rgb(e.colour);
    // The rim ellipse is centred on the same line the body closes along, so the body covers its
    // lower half and only the upper half shows, as the inside of the bowl.
    ellipse(c, w / 2, h * 0.3, w * 0.44, h * 0.14);
    fillAndStroke(c, {0.82, 0.86, 0.9}, shade(glaze, -0.5), 1.5);
    bowlShape(c, w / 2, h * 0.3, w * 0.44, h * 0.55, glaze);
}

void bowlOfRice(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // A rice mound peaking about 21.5% of the way down the picture, where a cubic with both ends
    // at 50% and both controls at 12% reaches its highest point.
    cairo_move_to(cr, w * 0.1, h * 0.5);
    cairo_curve_to(cr, w * 0.15, h * 0.12, w * 0.85, h * 0.12, w * 0.9, h * 0.5);
    cairo_close_path(cr);
    fillAndStroke(c, {0.99, 0.98, 0.94}, {0.6, 0.58, 0.5}, 1.5);
    Random random(3);
    // The colour is set once, and each cairo_fill fills only the grain just added. The 26 grains
    // land in the middle 60% of the width, between 28% and 48% of the height.
    c.setColour({0.8, 0.78, 0.7});
    for (int i = 0; i < 26; ++i) {
        ellipse(c, random.range(w * 0.2, w * 0.8), random.range(h * 0.28, h * 0.48), 2, 1.2);
        cairo_fill(cr);
    }
    // The bowl is drawn last, and its rim line at half the height covers the mound's straight
    // base.
    bowlShape(c, w / 2, h * 0.5, w * 0.42, h * 0.3, rgb(e.colour));
}

void compass(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // r is 0.46 of the shorter side, so the square base fits with a margin.
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.46;
    const Rgb gold = rgb(e.colour);
    cairo_rectangle(cr, cx - r, cy - r, 2 * r, 2 * r);
    fillAndStroke(c, {0.55, 0.2, 0.12}, kPropInk, 1.5);
    cairo_arc(cr, cx, cy, r * 0.95, 0, 2 * M_PI);
    fillAndStroke(c, shade(gold, 0.3), kPropInk, 1.5);
    for (double k : {0.75, 0.55, 0.35}) {
        cairo_arc(cr, cx, cy, r * k, 0, 2 * M_PI);
        c.setColour(kPropInk);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Twenty-four ticks, 15 degrees apart, run from 0.75 r to 0.93 r. They are collected into one
    // path and stroked with the colour and 1 px width left over from the ring loop.
    for (int i = 0; i < 24; ++i) {
        const double a = i * M_PI / 12;
        cairo_move_to(cr, cx + std::cos(a) * r * 0.75, cy + std::sin(a) * r * 0.75);
        cairo_line_to(cr, cx + std::cos(a) * r * 0.93, cy + std::sin(a) * r * 0.93);
    }
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.33, 0, 2 * M_PI);
    fillAndStroke(c, {0.95, 0.95, 0.9}, kPropInk, 1);
    // The red half of the needle points up and the dark half down, the two sharing a base 0.14 r
    // wide across the centre.
    cairo_move_to(cr, cx, cy - r * 0.3);
    cairo_line_to(cr, cx + r * 0.07, cy);
    cairo_line_to(cr, cx - r * 0.07, cy);
    cairo_close_path(cr);
    c.setColour(kRed);
    cairo_fill(cr);
    cairo_move_to(cr, cx, cy + r * 0.3);
    cairo_line_to(cr, cx + r * 0.07, cy);
    cairo_line_to(cr, cx - r * 0.07, cy);
    cairo_close_path(cr);
    c.setColour(kPropInk);
    cairo_fill(cr);
}

// Day labels for both calendars, picked by variant % 3; variant 2 is the festival day.
const char* const kDays[] = {"十三", "十四", "十五"};

// A small calendar: paper from y 10, a red header band 0.24 h high, and two binding rings centred
// on the paper's top edge. The header text sits at 10 + 0.12 h, the middle of the band.
void calendarSmall(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const bool festival = e.variant == 2;
    cairo_rectangle(cr, 4, 10, w - 8, h - 14);
    fillAndStroke(c, {0.99, 0.98, 0.95}, {0.4, 0.3, 0.2}, 2);
    cairo_rectangle(cr, 4, 10, w - 8, h * 0.24);
    fillAndStroke(c, kRed, {0.4, 0.05, 0.05}, 2);
    for (double x : {w * 0.3, w * 0.7}) {
        cairo_arc(cr, x, 10, 5, 0, 2 * M_PI);
        fillAndStroke(c, {0.75, 0.75, 0.75}, kPropInk, 1.5);
    }
    TextStyle head;
    head.size = h * 0.14;
    head.colour = {1, 0.95, 0.8};
    head.bold = true;
    c.text("七月", w / 2, 10 + h * 0.12, head);
    TextStyle day;
    day.size = h * 0.3;
    // On the festival variant, the day and the footer turn red and the footer text changes.
    day.colour = festival ? kRed : kPropInk;
    day.bold = true;
    c.text(kDays[e.variant % 3], w / 2, h * 0.58, day);
    TextStyle foot;
    foot.size = h * 0.12;
    foot.colour = festival ? kRed : Rgb{0.35, 0.3, 0.25};
    c.text(festival ? "中元节" : "日历", w / 2, h * 0.86, foot);
}

// A large calendar page: a fixed 20 px red header from y 2 with its text at y 12, the band's
// middle; the day in the left third; two left-aligned lines from 60% of the width; and a footer 12
// px above the bottom.
void calendarBig(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const bool festival = e.variant == 2;
    cairo_rectangle(cr, 2, 2, w - 4, h - 4);
    fillAndStroke(c, {0.99, 0.97, 0.92}, {0.4, 0.3, 0.2}, 2);
    cairo_rectangle(cr, 2, 2, w - 4, 20);
    fillAndStroke(c, kRed, {0.4, 0.05, 0.05}, 2);
    TextStyle head;
    head.size = 13;
    head.colour = {1, 0.95, 0.8};
    head.bold = true;
    c.text("农历七月", w / 2, 12, head);
    TextStyle day;
    day.size = 40;
    day.colour = festival ? kRed : kPropInk;
    day.bold = true;
    c.text(kDays[e.variant % 3], w * 0.3, h * 0.52, day);
    TextStyle side;
    side.size = 12;
    side.colour = festival ? kRed : Rgb{0.3, 0.25, 0.2};
    side.align = Align::Left;
    c.text(festival ? "中元节" : "宜：扫舍", w * 0.6, h * 0.38, side);
    c.text(festival ? "百鬼夜行" : "忌：远行", w * 0.6, h * 0.58, side);
    TextStyle foot;
    foot.size = 10;
    foot.colour = {0.45, 0.4, 0.35};
    c.text(festival ? "佳节已到" : "← 左右滑动翻页 →", w / 2, h - 12, foot);
}

// Ignores the entry. The glow goes first so every part of the lamp lies over it. The oil bowl is a
// curve closed straight across at 45% of the height, with the flame above it.
void oilLamp(Canvas& c, const ImageEntry&) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb clay{0.6, 0.35, 0.2};
    glow(c, w / 2, h * 0.25, w * 0.5, {1, 0.8, 0.35}, 0.6);
    cairo_rectangle(cr, w * 0.44, h * 0.55, w * 0.12, h * 0.35);
    fillAndStroke(c, clay, kPropInk, 1.5);
    ellipse(c, w / 2, h * 0.92, w * 0.3, h * 0.05);
    fillAndStroke(c, clay, kPropInk, 1.5);
    cairo_move_to(cr, w * 0.15, h * 0.45);
    cairo_curve_to(cr, w * 0.2, h * 0.6, w * 0.8, h * 0.6, w * 0.85, h * 0.45);
    cairo_close_path(cr);
    fillAndStroke(c, clay, kPropInk, 1.5);
    ellipse(c, w / 2, h * 0.33, w * 0.08, h * 0.1);
    fillAndStroke(c, {1, 0.8, 0.25}, {0.95, 0.45, 0.1}, 1.2);
}

void herb(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb green = rgb(e.colour);
    Random random(17);
    for (int i = 0; i < 7; ++i) {
        // Seven stems fan out from (w/2, 0.92 h), 0.32 radians apart, from 0.96 radians left of
        // straight up to 0.96 radians right. Each gets a length between 0.45 h and 0.7 h, a leaf
        // at its midpoint turned half a radian off the stem, and a white blossom at its tip.
        const double a = -M_PI / 2 + (i - 3) * 0.32;
        const double len = h * random.range(0.45, 0.7);
        const double x1 = w / 2 + std::cos(a) * len, y1 = h * 0.92 + std::sin(a) * len;
        cairo_move_to(cr, w / 2, h * 0.92);
        cairo_line_to(cr, x1, y1);
        c.setColour(shade(green, -0.3));
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        leaf(c, (w / 2 + x1) / 2, (h * 0.92 + y1) / 2, w * 0.2, a + 0.5, green);
        blossom(c, x1, y1, w * 0.075, {0.98, 0.98, 0.95});
    }
}

void insect(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb shell = rgb(e.colour);
    // The legs and antennae are collected into one path with one colour and width and stroked
    // once. The body is filled afterwards and covers their roots.
    c.setColour(kPropInk);
    cairo_set_line_width(cr, std::max(1.2, w * 0.03));
    for (int i = 0; i < 3; ++i) {
        const double y = h * (0.45 + i * 0.13);
        cairo_move_to(cr, w * 0.3, y);
        // The leg tips slant by (i - 1) tenths of the height: the front pair up, the middle pair
        // level, the back pair down.
        cairo_line_to(cr, w * 0.1, y + h * (i - 1) * 0.1);
        cairo_move_to(cr, w * 0.7, y);
        cairo_line_to(cr, w * 0.9, y + h * (i - 1) * 0.1);
    }
    cairo_move_to(cr, w * 0.45, h * 0.22);
    cairo_line_to(cr, w * 0.32, h * 0.06);
    cairo_move_to(cr, w * 0.55, h * 0.22);
    cairo_line_to(cr, w * 0.68, h * 0.06);
    cairo_stroke(cr);
    // Shield-shaped stink bug.
    cairo_move_to(cr, w * 0.5, h * 0.2);
    cairo_curve_to(cr, w * 0.85, h * 0.28, w * 0.78, h * 0.75, w * 0.5, h * 0.92);
    cairo_curve_to(cr, w * 0.22, h * 0.75, w * 0.15, h * 0.28, w * 0.5, h * 0.2);
    cairo_close_path(cr);
    fillAndStroke(c, shell, kPropInk, 1.5);
    // A light V mark across the back.
    cairo_move_to(cr, w * 0.3, h * 0.45);
    cairo_line_to(cr, w * 0.5, h * 0.68);
    cairo_line_to(cr, w * 0.7, h * 0.45);
    c.setColour({0.85, 0.6, 0.25});
    cairo_set_line_width(cr, std::max(1.0, w * 0.025));
    cairo_stroke(cr);
}

void flowerBud(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // The stem comes first, then one leaf, then a teardrop bud from its tip at 8% of the height to
    // its base at 46%, and finally a green V of sepals over the base.
    cairo_move_to(cr, w / 2, h * 0.95);
    cairo_curve_to(cr, w * 0.42, h * 0.7, w * 0.58, h * 0.55, w / 2, h * 0.42);
    c.setColour({0.2, 0.5, 0.15});
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    leaf(c, w * 0.35, h * 0.72, w * 0.3, -0.5, {0.3, 0.6, 0.2});
    cairo_move_to(cr, w / 2, h * 0.08);
    cairo_curve_to(cr, w * 0.72, h * 0.2, w * 0.7, h * 0.4, w / 2, h * 0.46);
    cairo_curve_to(cr, w * 0.3, h * 0.4, w * 0.28, h * 0.2, w / 2, h * 0.08);
    cairo_close_path(cr);
    fillAndStroke(c, rgb(e.colour), shade(rgb(e.colour), -0.5), 1.5);
    cairo_move_to(cr, w * 0.34, h * 0.42);
    cairo_line_to(cr, w * 0.5, h * 0.3);
    cairo_line_to(cr, w * 0.66, h * 0.42);
    c.setColour({0.25, 0.55, 0.2});
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void ghost(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb sheet = rgb(e.colour);
    // The glow is drawn first so the sheet lies over it.
    glow(c, w / 2, h * 0.45, w * 0.55, {0.7, 0.85, 1.0}, 0.35);
    // A floating sheet: round head, arms out, wavy hem.
    cairo_move_to(cr, w * 0.12, h * 0.88);
    cairo_line_to(cr, w * 0.14, h * 0.4);
    cairo_curve_to(cr, w * 0.14, h * 0.02, w * 0.86, h * 0.02, w * 0.86, h * 0.4);
    cairo_line_to(cr, w * 0.88, h * 0.88);
    const int waves = 4;
    // The hem runs right to left in four waves, each dipping to 0.86 h at its midpoint x0 and
    // ending at x1. Example at w = 100: the wave ends fall at 88, 69, 50, 31 and 12, and 12 is
    // where the outline started, so close_path adds no extra edge.
    for (int i = 0; i < waves; ++i) {
        const double x0 = w * 0.88 - (i + 0.5) * w * 0.76 / waves;
        const double x1 = w * 0.88 - (i + 1) * w * 0.76 / waves;
        cairo_curve_to(cr, x0 + w * 0.05, h * 0.8, x0 - w * 0.02, h * 0.8, x0, h * 0.86);
        cairo_curve_to(cr, x0 - w * 0.03, h * 0.98, x1 + w * 0.02, h * 0.98, x1, h * 0.88);
    }
    cairo_close_path(cr);
    // The top is 97% opaque and the bottom 75%, tinted blue by scaling red and green down, so the
    // sheet fades towards the hem.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(pattern, 0, sheet.r, sheet.g, sheet.b, 0.97);
    cairo_pattern_add_color_stop_rgba(pattern, 1, sheet.r * 0.8, sheet.g * 0.85, sheet.b, 0.75);
    cairo_set_source(cr, pattern);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
    c.setColour({0.45, 0.55, 0.7});
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Arms.
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, w / 2 + side * w * 0.34, h * 0.45);
        cairo_curve_to(cr, w / 2 + side * w * 0.46, h * 0.5, w / 2 + side * w * 0.48, h * 0.58,
                       w / 2 + side * w * 0.44, h * 0.62);
        c.setColour({0.45, 0.55, 0.7});
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // Each ghost has its own face.
    const double ey = h * 0.32, ex = w * 0.14;
    // variant % 5 picks one of five faces, the default case being variant 4. One dark colour is
    // set for all faces, and the cases that add a tongue or a tear change the colour only after
    // their dark parts are filled.
    c.setColour({0.08, 0.08, 0.15});
    switch (e.variant % 5) {
    case 0: // round eyes, open "oo" mouth
        ellipse(c, w / 2 - ex, ey, w * 0.06, h * 0.06);
        ellipse(c, w / 2 + ex, ey, w * 0.06, h * 0.06);
        cairo_fill(cr);
        ellipse(c, w / 2, h * 0.5, w * 0.07, h * 0.07);
        cairo_fill(cr);
        break;
    case 1: // hungry: sad brows, drooling mouth
        ellipse(c, w / 2 - ex, ey, w * 0.05, h * 0.05);
        ellipse(c, w / 2 + ex, ey, w * 0.05, h * 0.05);
        cairo_fill(cr);
        cairo_move_to(cr, w / 2 - ex - w * 0.07, ey - h * 0.09);
        cairo_line_to(cr, w / 2 - ex + w * 0.06, ey - h * 0.06);
        cairo_move_to(cr, w / 2 + ex + w * 0.07, ey - h * 0.09);
        cairo_line_to(cr, w / 2 + ex - w * 0.06, ey - h * 0.06);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // The path is empty after the stroke above, so the arc starts without a line from the
        // brows. Angles between pi and 2 pi lie above the centre in cairo's y-down space, so the
        // mouth bows upward.
        cairo_arc(cr, w / 2, h * 0.52, w * 0.1, M_PI * 1.1, M_PI * 1.9);
        cairo_stroke(cr);
        break;
    case 2: // hollow eyes, wide mouth
        ellipse(c, w / 2 - ex, ey, w * 0.07, h * 0.08);
        ellipse(c, w / 2 + ex, ey, w * 0.07, h * 0.08);
        cairo_fill(cr);
        ellipse(c, w / 2, h * 0.52, w * 0.14, h * 0.06);
        cairo_fill(cr);
        break;
    case 3: // sly: slit eyes, tongue out
        cairo_move_to(cr, w / 2 - ex - w * 0.07, ey);
        cairo_line_to(cr, w / 2 - ex + w * 0.07, ey);
        cairo_move_to(cr, w / 2 + ex - w * 0.07, ey);
        cairo_line_to(cr, w / 2 + ex + w * 0.07, ey);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        ellipse(c, w / 2, h * 0.5, w * 0.1, h * 0.04);
        cairo_fill(cr);
        // The tongue is filled after the mouth and overlaps its lower edge.
        ellipse(c, w / 2, h * 0.55, w * 0.05, h * 0.05);
        c.setColour({0.9, 0.35, 0.45});
        cairo_fill(cr);
        break;
    default: // big sad eyes with a tear
        ellipse(c, w / 2 - ex, ey, w * 0.08, h * 0.07);
        ellipse(c, w / 2 + ex, ey, w * 0.08, h * 0.07);
        cairo_fill(cr);
        // White highlights go up and right in each eye, then a blue tear under the right eye; the
        // dark colour is restored for the downturned mouth.
        ellipse(c, w / 2 - ex + w * 0.02, ey - h * 0.02, w * 0.025, h * 0.02);
        ellipse(c, w / 2 + ex + w * 0.02, ey - h * 0.02, w * 0.025, h * 0.02);
        c.setColour({1, 1, 1});
        cairo_fill(cr);
        ellipse(c, w / 2 + ex, ey + h * 0.1, w * 0.025, h * 0.035);
        c.setColour({0.4, 0.7, 1});
        cairo_fill(cr);
        c.setColour({0.08, 0.08, 0.15});
        cairo_arc(cr, w / 2, h * 0.56, w * 0.08, M_PI * 1.15, M_PI * 1.85);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        break;
    }
}

} // namespace

// Returns false without drawing anything for art kinds not listed here.
bool paintProp(Canvas& canvas, const ImageEntry& entry) {
    switch (entry.art) {
    case Art::Talisman:
        talisman(canvas, entry);
        return true;
    case Art::Nameplate:
        nameplate(canvas, entry);
        return true;
    case Art::Branch:
        branch(canvas, entry);
        return true;
    case Art::BranchCloseUp:
        branchCloseUp(canvas, entry);
        return true;
    case Art::Sword:
        sword(canvas, entry);
        return true;
    case Art::DryLeaves:
        dryLeaves(canvas, entry);
        return true;
    case Art::WoodShavings:
        woodShavings(canvas, entry);
        return true;
    case Art::Rope:
        rope(canvas, entry);
        return true;
    case Art::Flower:
        flower(canvas, entry);
        return true;
    case Art::CandleStand:
        candleStand(canvas, entry);
        return true;
    case Art::Coin:
        coin(canvas, entry);
        return true;
    case Art::Barrier:
        barrier(canvas, entry);
        return true;
    case Art::NoticeBoard:
        noticeBoard(canvas, entry);
        return true;
    case Art::NoticeCloseUp:
        noticeCloseUp(canvas, entry);
        return true;
    case Art::SteamerOpen:
        steamerOpen(canvas, entry);
        return true;
    case Art::Bun:
        bun(canvas, entry);
        return true;
    case Art::Ladle:
        ladle(canvas, entry);
        return true;
    case Art::Machete:
        machete(canvas, entry);
        return true;
    case Art::Mouse:
        mouse(canvas, entry);
        return true;
    case Art::Bowl:
        bowl(canvas, entry);
        return true;
    case Art::BowlOfRice:
        bowlOfRice(canvas, entry);
        return true;
    case Art::Compass:
        compass(canvas, entry);
        return true;
    case Art::CalendarSmall:
        calendarSmall(canvas, entry);
        return true;
    case Art::CalendarBig:
        calendarBig(canvas, entry);
        return true;
    case Art::OilLamp:
        oilLamp(canvas, entry);
        return true;
    case Art::Herb:
        herb(canvas, entry);
        return true;
    case Art::Insect:
        insect(canvas, entry);
        return true;
    case Art::FlowerBud:
        flowerBud(canvas, entry);
        return true;
    case Art::Ghost:
        ghost(canvas, entry);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
