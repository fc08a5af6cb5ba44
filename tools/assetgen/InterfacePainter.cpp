/*
 * Paints the interface pictures. Each painter draws straight onto the given Canvas, sizing
 * everything from the canvas's own width and height and colouring it from the entry's colour.
 * paintInterface picks the painter from entry.art. The buttons share buttonBody for their
 * shadowed, gradient-filled pill and take their Chinese and English labels from the entry's
 * caption and english fields, with variant choosing the symbol or the one-line dialog layout.
 * appIcon and statsDigits wrap their clips in save and restore so that no clip reaches later
 * drawing.
 */
#include "tools/assetgen/InterfacePainter.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/ResourceTable.h"
#include "tools/assetgen/Shapes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// Draws the shared button pill, inset by `inset` on every side, with a corner radius of 30% of the
// pill's height. Example: a 60 px high canvas with inset 3 gets radius 16.2, a shadow from y 6 to
// 60 and a body from y 3 to 55, so 5 px of shadow show under the body.
void buttonBody(Canvas& c, Rgb colour, double inset) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const double radius = (h - 2 * inset) * 0.3;
    // Drop shadow, body with a top-lit gradient, light rim.
    c.roundedRect(inset + 1, inset + 3, w - 2 * inset, h - 2 * inset, radius);
    c.setColour({0, 0, 0}, 0.35);
    cairo_fill(cr);
    // The body is 2 px shorter than the shadow and sits 1 px left of it and 3 px above it, so the
    // shadow shows along the bottom and the right.
    c.roundedRect(inset, inset, w - 2 * inset, h - 2 * inset - 2, radius);
    // The gradient spans the body's full height, from the colour moved 30% towards white at the
    // top to 30% towards black at the bottom.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, inset, 0, h - inset);
    const Rgb top = shade(colour, 0.3), bottom = shade(colour, -0.3);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, pattern);
    // fill_preserve keeps the body outline so the rim strokes the same shape. The pattern can be
    // destroyed once set because cairo holds its own reference to the source.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
    c.setColour(shade(colour, 0.6));
    // The rim width grows with the height but never drops below 1.5 px; a 60 px button gets 2.4
    // px.
    cairo_set_line_width(cr, std::max(1.5, h * 0.04));
    cairo_stroke(cr);
}

// A small white symbol at the left of a menu button: what the button does.
void buttonSymbol(Canvas& c, int variant, double cx, double cy, double r) {
    cairo_t* cr = c.cr();
    c.setColour({1, 1, 1}, 0.95);
    // Variants 0 to 3 pick a symbol; any other value draws nothing.
    switch (variant) {
    case 0: // start: play triangle
        cairo_move_to(cr, cx - r * 0.6, cy - r);
        cairo_line_to(cr, cx + r, cy);
        cairo_line_to(cr, cx - r * 0.6, cy + r);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case 1: // rate: star
        // Ten points, 36 degrees apart and starting straight up, alternate between the outer
        // radius r and 0.45 r. With no current point, the first cairo_line_to acts as a move_to.
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5, k = i % 2 ? 0.45 : 1.0;
            cairo_line_to(cr, cx + std::cos(a) * r * k, cy + std::sin(a) * r * k);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case 2: // share: three linked dots
        // The V is stroked first and the dots are filled after it, so the dots cover the line
        // ends.
        cairo_move_to(cr, cx + r * 0.6, cy - r * 0.7);
        cairo_line_to(cr, cx - r * 0.6, cy);
        cairo_line_to(cr, cx + r * 0.6, cy + r * 0.7);
        cairo_set_line_width(cr, r * 0.25);
        cairo_stroke(cr);
        for (double y : {-0.7, 0.7}) {
            cairo_arc(cr, cx + r * 0.6, cy + r * y, r * 0.32, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        cairo_arc(cr, cx - r * 0.6, cy, r * 0.32, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case 3: // reset: circular arrow
        // cairo_arc sweeps with increasing angle, 1.7 pi in all. This leaves a gap at the upper
        // right, where the arrowhead triangle is filled over the open end at -0.3 pi.
        cairo_arc(cr, cx, cy, r * 0.75, -M_PI * 0.3, M_PI * 1.4);
        cairo_set_line_width(cr, r * 0.28);
        cairo_stroke(cr);
        cairo_move_to(cr, cx + r * 0.35, cy - r * 1.05);
        cairo_line_to(cr, cx + r * 1.0, cy - r * 0.55);
        cairo_line_to(cr, cx + r * 0.25, cy - r * 0.2);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    default:
        break;
    }
}

// The Chinese label is bold and outlined in the button colour moved towards black; the English one
// is plain and unoutlined, in the button colour moved towards white.
void button(Canvas& c, const ImageEntry& e) {
    const double w = c.width(), h = c.height();
    const Rgb colour = rgb(e.colour);
    buttonBody(c, colour, std::max(2.0, h * 0.05));
    TextStyle chinese;
    chinese.colour = {1, 1, 1};
    chinese.bold = true;
    chinese.outline = h * 0.025;
    chinese.outlineColour = shade(colour, -0.6);
    TextStyle english = chinese;
    english.bold = false;
    english.outline = 0;
    english.colour = shade(colour, 0.75);
    // Example for a 40 px high dialog button: the Chinese size is 18.4 and cw is 20.24, so the
    // Chinese is centred 9.1 px left of the middle and the English starts 2.0 px right of it.
    if (e.variant >= 4) { // the dialog's small yes/no: one line
        chinese.size = h * 0.46;
        english.size = h * 0.26;
        const double cw = chinese.size * 1.1;
        // The Chinese sits 1 px above the vertical centre.
        c.text(e.caption, w / 2 - cw * 0.45, h / 2 - 1, chinese);
        english.align = Align::Left;
        c.text(e.english, w / 2 + cw * 0.1, h / 2, english);
        return;
    }
    // A symbol is drawn only when the button is at least twice as wide as it is high, and the
    // labels then move right to make room. Example: a 200 by 64 button puts the symbol at x 34
    // with radius 12.8 and the labels' centre at x 114.
    const bool symbol = w >= 2 * h;
    const double textX = symbol ? w * 0.57 : w / 2;
    if (symbol) buttonSymbol(c, e.variant, w * 0.17, h * 0.47, h * 0.2);
    chinese.size = h * 0.38;
    english.size = h * 0.17;
    c.text(e.caption, textX, h * 0.4, chinese);
    c.text(e.english, textX, h * 0.74, english);
}

// A back button: a pill with a fixed 3 px inset, a left-pointing arrow in its left third, and both
// labels centred at 68% of the width.
void backButton(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb colour = rgb(e.colour);
    buttonBody(c, colour, 3);
    // Arrow pointing left.
    c.setColour({1, 1, 1});
    // The arrow's tip is at 10% of the width. Its head spans 22% to 68% of the height at x 28%,
    // and its shaft runs from there to 38% of the width, between 36% and 54% of the height.
    cairo_move_to(cr, w * 0.1, h * 0.45);
    cairo_line_to(cr, w * 0.28, h * 0.22);
    cairo_line_to(cr, w * 0.28, h * 0.36);
    cairo_line_to(cr, w * 0.38, h * 0.36);
    cairo_line_to(cr, w * 0.38, h * 0.54);
    cairo_line_to(cr, w * 0.28, h * 0.54);
    cairo_line_to(cr, w * 0.28, h * 0.68);
    cairo_close_path(cr);
    cairo_fill(cr);
    TextStyle chinese;
    chinese.size = h * 0.34;
    chinese.bold = true;
    c.text(e.caption, w * 0.68, h * 0.36, chinese);
    TextStyle english;
    english.size = h * 0.2;
    english.colour = shade(colour, 0.75);
    c.text(e.english, w * 0.68, h * 0.7, english);
}

// A round sound toggle: a disc of radius 0.46 w, a white speaker, then sound waves when on or a
// red cross when off.
void speaker(Canvas& c, const ImageEntry& e, bool on) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb colour = rgb(e.colour);
    cairo_arc(cr, w / 2, h / 2, w * 0.46, 0, 2 * M_PI);
    fillAndStroke(c, colour, shade(colour, 0.6), 2);
    c.setColour({1, 1, 1});
    cairo_move_to(cr, w * 0.2, h * 0.4);
    cairo_line_to(cr, w * 0.32, h * 0.4);
    cairo_line_to(cr, w * 0.48, h * 0.24);
    cairo_line_to(cr, w * 0.48, h * 0.76);
    cairo_line_to(cr, w * 0.32, h * 0.6);
    cairo_line_to(cr, w * 0.2, h * 0.6);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The round caps set here apply both to the waves and to the cross's strokes.
    cairo_set_line_width(cr, w * 0.05);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (on) {
        // The wave radii are 0.17 w and 0.27 w, each a quarter turn centred on the right. After
        // each stroke the path is empty, so the next arc starts without a joining line.
        for (double r : {0.12, 0.22}) {
            cairo_arc(cr, w * 0.5, h * 0.5, w * r + w * 0.05, -M_PI / 4, M_PI / 4);
            cairo_stroke(cr);
        }
    } else {
        // The cross's 0.07 w width replaces the 0.05 w set for the waves.
        c.setColour({1, 0.35, 0.3});
        cairo_move_to(cr, w * 0.58, h * 0.36);
        cairo_line_to(cr, w * 0.8, h * 0.64);
        cairo_move_to(cr, w * 0.8, h * 0.36);
        cairo_line_to(cr, w * 0.58, h * 0.64);
        cairo_set_line_width(cr, w * 0.07);
        cairo_stroke(cr);
    }
}

// A reset-confirmation panel laid out in fixed pixels, with the title centred at y 44, the English
// at 74 and the warning line at 98.
void resetDialog(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb wood = rgb(e.colour);
    c.roundedRect(3, 3, w - 6, h - 6, 16);
    fillAndStroke(c, wood, {0.85, 0.7, 0.4}, 4); // opaque: nothing of the title shows through
    // A thin, 60% opaque inner border 12 px in from each edge, with a smaller radius so that it
    // stays parallel to the outer one.
    c.roundedRect(12, 12, w - 24, h - 24, 10);
    c.setColour({0.85, 0.7, 0.4}, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    TextStyle title;
    title.size = 24;
    title.bold = true;
    c.text(e.caption, w / 2, 44, title);
    TextStyle english;
    english.size = 13;
    english.colour = {0.9, 0.82, 0.65};
    c.text(e.english, w / 2, 74, english);
    TextStyle note;
    note.size = 12;
    note.colour = {0.9, 0.6, 0.5};
    c.text("所有进度将被清除", w / 2, 98, note);
}

// A bag slot frame. When selected, a 35% yellow halo 1 px in is filled first, and the frame is
// drawn over it with a warmer fill and a thicker edge (4 px instead of 2.5).
void slotFrame(Canvas& c, const ImageEntry& e, bool selected) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb edge = rgb(e.colour);
    if (selected) {
        c.roundedRect(1, 1, w - 2, h - 2, 9);
        c.setColour({1, 0.9, 0.4}, 0.35);
        cairo_fill(cr);
    }
    c.roundedRect(3, 3, w - 6, h - 6, 8);
    c.setColour(selected ? Rgb{0.35, 0.28, 0.1} : Rgb{0.1, 0.08, 0.06}, 0.55);
    cairo_fill_preserve(cr);
    c.setColour(edge);
    cairo_set_line_width(cr, selected ? 4 : 2.5);
    cairo_stroke(cr);
}

// Fills the whole canvas with a white rounded rectangle of radius 12.
void toastPanel(Canvas& c) {
    c.roundedRect(0, 0, c.width(), c.height(), 12);
    c.setColour({1, 1, 1});
    cairo_fill(c.cr());
}

void appIcon(Canvas& c, const ImageEntry& e) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // The rounded outline becomes the clip, so the gradient and everything drawn after it stay
    // inside the icon's corners until the restore at the end.
    c.roundedRect(0, 0, w, h, w * 0.2);
    cairo_save(cr);
    cairo_clip(cr);
    verticalGradient(c, 0, 0, w, h, rgb(e.colour), {0.35, 0.15, 0.3});
    cairo_arc(cr, w * 0.78, h * 0.2, w * 0.1, 0, 2 * M_PI);
    c.setColour({1, 0.95, 0.75});
    cairo_fill(cr);
    // A dark door with a ghost peeking out.
    cairo_rectangle(cr, w * 0.18, h * 0.3, w * 0.34, h * 0.6);
    fillAndStroke(c, {0.12, 0.08, 0.06}, {0.6, 0.4, 0.2}, 3);
    // The ghost starts inside the door's right half (the door spans 18% to 52% of the width) and
    // extends past its edge to 82%, so it appears to lean out of the doorway.
    cairo_move_to(cr, w * 0.42, h * 0.9);
    cairo_line_to(cr, w * 0.42, h * 0.5);
    cairo_curve_to(cr, w * 0.42, h * 0.28, w * 0.82, h * 0.28, w * 0.82, h * 0.5);
    cairo_line_to(cr, w * 0.82, h * 0.9);
    cairo_close_path(cr);
    fillAndStroke(c, {0.93, 0.96, 1}, {0.5, 0.6, 0.75}, 2);
    // Both eyes are filled by the single cairo_fill that follows.
    ellipse(c, w * 0.54, h * 0.5, w * 0.035, h * 0.045);
    ellipse(c, w * 0.7, h * 0.5, w * 0.035, h * 0.045);
    c.setColour({0.1, 0.1, 0.2});
    cairo_fill(cr);
    TextStyle title;
    title.size = h * 0.18;
    title.bold = true;
    title.outline = 2;
    c.text(e.caption, w * 0.5, h * 0.14, title);
    cairo_restore(cr);
}

// Every printable character from the first cell's code on, each centred in its
// own cell's top rows: white on a dark outline, legible over any scene. A clear
// column either side keeps a scaled label's filtering from reaching the
// neighbouring cells.
void statsDigits(Canvas& c) {
    TextStyle glyph;
    // A single fixed monospace family gives every character the same advance within its cell.
    glyph.family = "DejaVu Sans Mono";
    glyph.size = 15;
    glyph.bold = true;
    glyph.outline = 1;
    glyph.outlineColour = {0, 0, 0};
    // Integer division: a leftover strip narrower than a cell gets no character.
    const int cells = c.width() / kStatsCellWidth;
    for (int cell = 0; cell < cells; ++cell) {
        const int code = kStatsFirstChar + cell;
        // Drawing stops after '~', the last printable ASCII character, even when cells remain.
        if (code > '~') break;
        const char text[2] = {static_cast<char>(code), '\0'};
        cairo_save(c.cr());
        // The clip is kStatsInkRows high and 1 px narrower than the cell on each side, so the
        // outline cannot reach a neighbouring cell. The save and restore drop the clip before the
        // next cell.
        cairo_rectangle(c.cr(), cell * kStatsCellWidth + 1, 0, kStatsCellWidth - 2, kStatsInkRows);
        cairo_clip(c.cr());
        c.text(text, (cell + 0.5) * kStatsCellWidth, kStatsInkRows / 2.0, glyph);
        cairo_restore(c.cr());
    }
}

} // namespace

// Returns false without drawing anything for art kinds not listed here.
bool paintInterface(Canvas& canvas, const ImageEntry& entry) {
    switch (entry.art) {
    case Art::Button:
        button(canvas, entry);
        return true;
    case Art::BackButton:
        backButton(canvas, entry);
        return true;
    case Art::SpeakerOn:
        speaker(canvas, entry, true);
        return true;
    case Art::SpeakerOff:
        speaker(canvas, entry, false);
        return true;
    case Art::ResetDialog:
        resetDialog(canvas, entry);
        return true;
    case Art::SlotFrame:
        slotFrame(canvas, entry, false);
        return true;
    case Art::SlotFrameSelected:
        slotFrame(canvas, entry, true);
        return true;
    case Art::ToastPanel:
        toastPanel(canvas);
        return true;
    case Art::AppIcon:
        appIcon(canvas, entry);
        return true;
    case Art::StatsDigits:
        statsDigits(canvas);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
