/*
 * Paints the full-screen room backgrounds, the story and ending scenes, the title cover and the
 * stone-door pictures with cairo. paintRoom, the only function outside the anonymous namespace,
 * picks one painter by the entry's Art value. Each painter draws back to front on the Canvas's
 * cairo context (wall, floor, fixtures, then overlays such as a vignette), so later shapes cover
 * earlier ones. Most positions are given in bottom-left screen points and turned into background
 * pixels by X and Y. stoneDoor and the two door frames work directly in pixels. Random scatter
 * such as stars and floor stains is driven by a seed fixed for each scene.
 */
#include "tools/assetgen/RoomPainter.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/ResourceTable.h"
#include "tools/assetgen/Shapes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// Screen points (bottom-left origin, 960x540 design) to background pixels: the
// background is centred, so it reaches 160 pixels past each side of the screen.
constexpr double kMargin = 160;
constexpr double kHeight = 540;
// Adds the margin, so screen x 0 lands on pixel 160 and screen x 960 on pixel 1120.
double X(double screenX) {
    return screenX + kMargin;
}
// Flips the axis because cairo's y grows downwards: screen y 0 is pixel row 540, the bottom edge,
// and screen y 540 is row 0.
double Y(double screenY) {
    return kHeight - screenY;
}

// Shared palette: kRoomInk outlines most shapes, kGold trims plaques, studs, rings and lantern
// caps, and kLacquer colours the hall's door leaves.
constexpr Rgb kRoomInk{0.12, 0.08, 0.05};
constexpr Rgb kGold{0.85, 0.68, 0.3};
constexpr Rgb kLacquer{0.55, 0.1, 0.08};

// Rectangle given by its screen-point corners.
void screenRect(Canvas& c, double left, double bottom, double right, double top) {
    // Cairo wants the top-left pixel and a size, so the top corner goes through Y and the height
    // is top - bottom. For example, (70,150,190,205) gives a 120x55 rectangle at pixel (230,335).
    // Only the path is built; the caller fills or strokes it.
    cairo_rectangle(c.cr(), X(left), Y(top), right - left, top - bottom);
}

// Floor from the wall line down to the bottom edge: a darkening gradient, grout rows, seams
// fanning out towards the viewer, and 40 faint random stains.
void floorTiles(Canvas& c, double horizon, Rgb tile, uint32_t seed) {
    cairo_t* cr = c.cr();
    const double w = c.width();
    // The gradient starts at row Y(horizon) and is horizon pixels tall, so it ends exactly at the
    // bottom edge, row 540.
    verticalGradient(c, 0, Y(horizon), w, horizon, shade(tile, -0.2), shade(tile, -0.55));
    c.setColour(shade(tile, -0.7), 0.6);
    cairo_set_line_width(cr, 1.5);
    for (int i = 1; i < 6; ++i) { // rows drawn closer together towards the wall
        // Each row lies a further 1 - 0.72^i of the floor depth below the wall line. For horizon
        // 200 the rows fall at pixels about 396, 436, 465, 486 and 501, so the gaps shrink towards
        // the bottom and never reach row 540.
        const double y = Y(horizon) + horizon * (1 - std::pow(0.72, i));
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
    }
    for (int i = -12; i <= 12; ++i) { // seams running towards a vanishing point above the screen
        // A seam runs from offset i*55 at the wall line to i*150 at the bottom edge. Extended
        // upwards, every seam meets at x = w/2, 55/95 of the floor depth above the wall line
        // (pixel y about 224 for horizon 200). Seams that run past the canvas are simply clipped.
        cairo_move_to(cr, w / 2 + i * 55, Y(horizon));
        cairo_line_to(cr, w / 2 + i * 150, kHeight);
    }
    // Rows and seams form one path and are stroked together with the same colour and width.
    cairo_stroke(cr);
    // Each room passes its own seed, so its stain pattern differs from the other rooms'.
    Random random(seed);
    for (int i = 0; i < 40; ++i) {
        ellipse(c, random.range(0, w), random.range(Y(horizon) + 10, kHeight), random.range(6, 24),
                random.range(2, 5));
        c.setColour(shade(tile, -0.75), 0.18);
        cairo_fill(cr);
    }
}

// Wood wall from the top edge down to screen height `bottom`: a gradient that brightens downwards,
// plank joints every 80 pixels, then skirting, a ceiling beam and a gold stripe.
void woodWall(Canvas& c, double bottom, Rgb wood) {
    cairo_t* cr = c.cr();
    const double w = c.width();
    verticalGradient(c, 0, 0, w, Y(bottom), shade(wood, -0.45), wood);
    c.setColour(shade(wood, -0.55), 0.7);
    cairo_set_line_width(cr, 2);
    // Joints fall at pixel x 40, 120, 200 and so on, each running from the top edge to the wall's
    // bottom row.
    for (double x = 40; x < w; x += 80) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, Y(bottom));
    }
    cairo_stroke(cr);
    // Skirting and a ceiling beam.
    cairo_rectangle(cr, 0, Y(bottom) - 14, w, 14);
    // The skirting path built above fills the 14 pixels just above row Y(bottom). floorTiles,
    // called after this, starts at that same row and so leaves the skirting visible.
    c.setColour(shade(wood, -0.6));
    cairo_fill(cr);
    // The beam covers pixel rows 0 to 34, and the half-transparent gold stripe sits right under
    // it, rows 34 to 40.
    cairo_rectangle(cr, 0, 0, w, 34);
    c.setColour(shade(wood, -0.65));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 34, w, 6);
    c.setColour(kGold, 0.5);
    cairo_fill(cr);
}

// Red lacquered column from screen height `bottom` up to the top edge, on a grey base block.
void pillar(Canvas& c, double screenX, double bottom, double width) {
    cairo_t* cr = c.cr();
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(X(screenX - width / 2), 0, X(screenX + width / 2), 0);
    // The brightest stop at 0.4 puts the highlight left of centre, so the column reads as round
    // and lit from the left.
    cairo_pattern_add_color_stop_rgb(pattern, 0, 0.35, 0.05, 0.04);
    cairo_pattern_add_color_stop_rgb(pattern, 0.4, 0.72, 0.16, 0.12);
    cairo_pattern_add_color_stop_rgb(pattern, 1, 0.3, 0.04, 0.03);
    // The top corner at screen 540 maps to pixel row 0, so the column always reaches the top edge.
    screenRect(c, screenX - width / 2, bottom, screenX + width / 2, 540);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    // Cairo keeps its own reference to a source pattern, so this only drops the local one after
    // the fill has used it.
    cairo_pattern_destroy(pattern);
    // The base is 6 points wider on each side and runs from 10 below `bottom` to 6 above it,
    // hiding the column's foot.
    screenRect(c, screenX - width / 2 - 6, bottom - 10, screenX + width / 2 + 6, bottom + 6);
    fillAndStroke(c, {0.45, 0.42, 0.38}, kRoomInk, 1.5);
}

// A red paper lantern hanging from a cord that starts at screen height `cordTop`.
void lantern(Canvas& c, double screenX, double screenY, double size, double cordTop = kHeight) {
    // The lantern is drawn in order: cord, glow, red body, ribs, then gold caps. Each step is
    // filled or stroked before the next path starts.
    cairo_t* cr = c.cr();
    cairo_move_to(cr, X(screenX), Y(cordTop));
    // The cord stops 0.8*size above the centre, just above the top cap, which reaches 0.7*size.
    cairo_line_to(cr, X(screenX), Y(screenY) - size * 0.8);
    c.setColour(kRoomInk);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    glow(c, X(screenX), Y(screenY), size * 1.8, {1, 0.5, 0.2}, 0.35);
    ellipse(c, X(screenX), Y(screenY), size * 0.75, size * 0.6);
    fillAndStroke(c, {0.85, 0.15, 0.1}, {0.4, 0.05, 0.03}, 2);
    // The ribs are narrower ellipses inside the body. For size 26 the k=0 rib has half-width 20
    // pixels and the others about 14.5, since cos(0.77) is about 0.72.
    for (double k : {-0.35, 0.0, 0.35}) {
        ellipse(c, X(screenX), Y(screenY), size * 0.75 * std::cos(k * 2.2) + 0.5, size * 0.6);
        c.setColour({0.5, 0.08, 0.05}, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Both caps are bands from 0.55 to 0.7 of size beyond the centre. They go into one path and
    // are filled gold together.
    screenRect(c, screenX - size * 0.3, screenY + size * 0.55, screenX + size * 0.3, screenY + size * 0.7);
    screenRect(c, screenX - size * 0.3, screenY - size * 0.7, screenX + size * 0.3, screenY - size * 0.55);
    c.setColour(kGold);
    cairo_fill(cr);
}

// A horizontal wooden plaque with a name, centred at a screen point.
void plaque(Canvas& c, double screenX, double screenY, double width, const char* text) {
    // The board is 30 pixels tall and centred on the point, and the text is anchored at that same
    // point.
    c.roundedRect(X(screenX) - width / 2, Y(screenY) - 15, width, 30, 4);
    fillAndStroke(c, {0.18, 0.1, 0.05}, kGold, 2.5);
    TextStyle style;
    style.size = 18;
    style.colour = kGold;
    style.bold = true;
    c.text(text, X(screenX), Y(screenY), style);
}

// An unlit bronze fire bowl on a wall bracket or a foot; the fire burns at (x, y).
void fireBowl(Canvas& c, double screenX, double screenY, bool onBracket) {
    // The bracket is a tall post from 40 to 10 points below the fire point. The foot is a short
    // 20-point block 22 to 14 points below it.
    cairo_t* cr = c.cr();
    if (onBracket) {
        screenRect(c, screenX - 4, screenY - 40, screenX + 4, screenY - 10);
        fillAndStroke(c, {0.3, 0.25, 0.2}, kRoomInk, 1.5);
    } else {
        screenRect(c, screenX - 10, screenY - 22, screenX + 10, screenY - 14);
        fillAndStroke(c, {0.3, 0.25, 0.2}, kRoomInk, 1.5);
    }
    // With both control points 16 below the rim line, the bezier's lowest point is 0.75*16 = 12
    // below it, at screenY - 16. The bowl is 48 points wide.
    cairo_move_to(cr, X(screenX - 24), Y(screenY - 4));
    cairo_curve_to(cr, X(screenX - 20), Y(screenY - 20), X(screenX + 20), Y(screenY - 20), X(screenX + 24),
                   Y(screenY - 4));
    cairo_close_path(cr);
    fillAndStroke(c, {0.55, 0.4, 0.18}, kRoomInk, 2);
    // The dark rim ellipse drawn over the top of the bowl shows it as empty.
    ellipse(c, X(screenX), Y(screenY - 4), 24, 5);
    fillAndStroke(c, {0.2, 0.15, 0.1}, kRoomInk, 1.5);
}

// Window filled with the colour seen outside, framed by an 8-pixel border, and split into 4
// columns and 3 rows of panes.
void latticeWindow(Canvas& c, double left, double bottom, double right, double top, Rgb outside) {
    cairo_t* cr = c.cr();
    screenRect(c, left, bottom, right, top);
    fillAndStroke(c, outside, {0.3, 0.15, 0.08}, 8);
    c.setColour({0.35, 0.18, 0.1});
    cairo_set_line_width(cr, 3);
    // The "< right - 1" bound stops floating-point steps from adding a bar on the frame itself.
    // For 230..340 the bars fall at 257.5, 285 and 312.5.
    for (double x = left + (right - left) / 4; x < right - 1; x += (right - left) / 4) {
        cairo_move_to(cr, X(x), Y(top));
        cairo_line_to(cr, X(x), Y(bottom));
    }
    for (double y = bottom + (top - bottom) / 3; y < top - 1; y += (top - bottom) / 3) {
        cairo_move_to(cr, X(left), Y(y));
        cairo_line_to(cr, X(right), Y(y));
    }
    cairo_stroke(cr);
}

// ---- First room: a dim ancestral hall ----
void roomHall(Canvas& c) {
    // The wall is painted first and the floor second. Everything later, up to the vignette, lies
    // on top of both.
    cairo_t* cr = c.cr();
    woodWall(c, 200, {0.45, 0.28, 0.17});
    floorTiles(c, 200, {0.55, 0.5, 0.45}, 1);

    // Night window with a branch poking in at its sill (the branch itself is a sprite at (285,412)).
    latticeWindow(c, 230, 395, 340, 470, {0.45, 0.55, 0.75});
    glow(c, X(310), Y(455), 30, {1, 1, 0.9}, 0.8);
    pillar(c, 30, 190, 36);
    pillar(c, 760, 190, 36);
    lantern(c, 180, 470, 26);

    // Shrine with the empty nameplate niche at (128.5,278); a fire bowl above it at (118,350).
    screenRect(c, 70, 150, 190, 205);
    fillAndStroke(c, {0.35, 0.12, 0.08}, kRoomInk, 2);
    screenRect(c, 62, 205, 198, 215);
    fillAndStroke(c, {0.45, 0.18, 0.1}, kRoomInk, 2);
    // The niche is 52x40 pixels centred on screen point (128.5, 277.9), so it spans screen heights
    // 257.9 to 297.9, above the shrine top at 215.
    c.roundedRect(X(128.5) - 26, Y(277.9) - 20, 52, 40, 4);
    fillAndStroke(c, {0.08, 0.05, 0.04}, kGold, 3);
    TextStyle small;
    small.size = 13;
    small.colour = kGold;
    // The label at height 245 falls between the shrine top and the niche.
    c.text("牌位", X(128.5), Y(245), small);
    fireBowl(c, 118, 350, true);

    // Double door to the kitchen, its leaves over the door area (x 297-577, y 223-303);
    // the second fire bowl stands on its lintel.
    const double left = 297, right = 577, bottom = 212, top = 318;
    // The frame reaches 20 points past the leaves on each side and 16 above their top, which forms
    // the lintel band.
    screenRect(c, left - 20, bottom - 4, right + 20, top + 16); // frame and lintel
    fillAndStroke(c, {0.3, 0.12, 0.06}, kRoomInk, 2);
    // Each leaf is half the 280-point door, 140 points wide, and leaves a 2-point gap at each
    // edge.
    for (int leaf = 0; leaf < 2; ++leaf) {
        const double l = leaf == 0 ? left : (left + right) / 2;
        const double r = leaf == 0 ? (left + right) / 2 : right;
        screenRect(c, l + 2, bottom, r - 2, top);
        fillAndStroke(c, kLacquer, kRoomInk, 2);
        screenRect(c, l + 12, bottom + 10, r - 12, top - 10);
        c.setColour(shade(kLacquer, -0.4));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // The studs are spaced (140 - 48)/4 = 23 points across and 22 up. Each stud is filled at
        // once so that the next cairo_arc does not start with a line from the previous one.
        for (int row = 0; row < 4; ++row) // gold studs
            for (int col = 0; col < 5; ++col) {
                cairo_arc(cr, X(l + 24 + col * (r - l - 48) / 4), Y(bottom + 22 + row * 22), 3.5, 0,
                          2 * M_PI);
                c.setColour(kGold);
                cairo_fill(cr);
            }
        // The rings sit 14 points in from the meeting edges, at x 423 and 451. Each ring is
        // stroked at height 263, and a solid knob is filled 9 points above it, still in gold.
        const double ringX = leaf == 0 ? r - 14 : l + 14;
        cairo_arc(cr, X(ringX), Y(263), 9, 0, 2 * M_PI);
        c.setColour(kGold);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        cairo_arc(cr, X(ringX), Y(272), 4, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // The threshold step is 34 points wider than the door on each side and lies from 14 to 3
    // points below its bottom.
    screenRect(c, left - 34, bottom - 14, right + 34, bottom - 3); // threshold step
    fillAndStroke(c, {0.5, 0.47, 0.42}, kRoomInk, 1.5);
    plaque(c, 420, 360, 110, "厨房");
    fireBowl(c, 527.44, 338, false);

    // Arched passage to the inner hall, where the barrier stands (x 597-697, y 181-361).
    const double ax = 647;
    // The arch outline goes up the left side, over a half circle, and down the right side, 116
    // points wide with its crown at height 378.
    cairo_move_to(cr, X(ax - 58), Y(172));
    cairo_line_to(cr, X(ax - 58), Y(320));
    // In cairo's downward y, angles from pi to 2*pi pass through 3*pi/2, which points up, so the
    // half circle bulges upwards.
    cairo_arc(cr, X(ax), Y(320), 58, M_PI, 2 * M_PI);
    cairo_line_to(cr, X(ax + 58), Y(172));
    cairo_close_path(cr);
    cairo_pattern_t* dark = cairo_pattern_create_radial(X(ax), Y(250), 5, X(ax), Y(250), 120);
    cairo_pattern_add_color_stop_rgb(dark, 0, 0.2, 0.15, 0.2);
    cairo_pattern_add_color_stop_rgb(dark, 1, 0.02, 0.02, 0.03);
    cairo_set_source(cr, dark);
    // fill_preserve keeps the outline path so the 10-pixel stone-coloured border can be stroked
    // along the same shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(dark);
    c.setColour({0.5, 0.47, 0.42});
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    // Each step is 8 points narrower on each side and 16 higher than the one before. Its opacity
    // drops from 0.8 to 0.35, so the higher steps fade into the dark.
    for (int i = 0; i < 4; ++i) { // steps down into the dark
        screenRect(c, ax - 50 + i * 8, 175 + i * 16, ax + 50 - i * 8, 181 + i * 16);
        c.setColour({0.3, 0.28, 0.27}, 0.8 - i * 0.15);
        cairo_fill(cr);
    }
    plaque(c, ax, 405, 90, "内堂");

    // Dim light from the lantern, darker corners.
    cairo_pattern_t* vignette = cairo_pattern_create_radial(X(480), Y(300), 200, X(480), Y(300), 760);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0, 0, 0.55);
    // The vignette is painted last over the whole canvas. It is clear within 200 pixels of screen
    // point (480,300) and grows to 0.55 black at 760 pixels.
    cairo_rectangle(cr, 0, 0, c.width(), c.height());
    cairo_set_source(cr, vignette);
    cairo_fill(cr);
    cairo_pattern_destroy(vignette);
}

// ---- Second room: the kitchen ----
// The closed steamer: basket x cx-48..cx+48, y 92..124, domed lid up to y ~157. The
// open steamer's picture (drawn over it, 100x80 at (140,132)) covers exactly this.
void closedSteamer(Canvas& c, double cx) {
    // The basket is drawn first, then the lid, so the lid's base edge covers the basket rim at
    // height 124.
    cairo_t* cr = c.cr();
    const Rgb bamboo{0.78, 0.63, 0.4}, dark{0.4, 0.3, 0.18};
    screenRect(c, cx - 48, 92, cx + 48, 124);
    fillAndStroke(c, bamboo, dark, 2);
    for (double y : {102.0, 113.0}) {
        cairo_move_to(cr, X(cx - 48), Y(y));
        cairo_line_to(cr, X(cx + 48), Y(y));
    }
    c.setColour(dark);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, X(cx - 50), Y(124));
    // Both control points are 44 above the ends, so the lid's peak is 0.75*44 = 33 above the base,
    // at about 157. The knob at 158 caps it.
    cairo_curve_to(cr, X(cx - 44), Y(168), X(cx + 44), Y(168), X(cx + 50), Y(124));
    cairo_close_path(cr);
    fillAndStroke(c, shade(bamboo, 0.1), dark, 2);
    for (double k : {0.45, 0.75}) {
        // The two weave lines are placed on the dome. At k=0.45 the line lies at about 149.7 and
        // is 45 wide; at k=0.75 it lies at about 139.0 and is 75 wide.
        cairo_move_to(cr, X(cx - 50 * k), Y(124 + 33 * (1 - k * k) * 0.9 + 2));
        cairo_line_to(cr, X(cx + 50 * k), Y(124 + 33 * (1 - k * k) * 0.9 + 2));
    }
    c.setColour(dark);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    ellipse(c, X(cx), Y(158), 8, 4);
    fillAndStroke(c, dark, dark, 1);
}

// A jar 100 points tall centred on (cx,cy): a bulging glazed body, a pale mouth ellipse at the
// top, and a red label disc carrying one character.
void riceJar(Canvas& c, double cx, double cy) {
    cairo_t* cr = c.cr();
    const Rgb glaze{0.42, 0.3, 0.2};
    // The sides swell out to control points 62 and 52 from the centre, while the flat bottom is 60
    // points wide at cy - 52.
    cairo_move_to(cr, X(cx - 34), Y(cy + 48));
    cairo_curve_to(cr, X(cx - 62), Y(cy + 20), X(cx - 52), Y(cy - 50), X(cx - 30), Y(cy - 52));
    cairo_line_to(cr, X(cx + 30), Y(cy - 52));
    cairo_curve_to(cr, X(cx + 52), Y(cy - 50), X(cx + 62), Y(cy + 20), X(cx + 34), Y(cy + 48));
    cairo_close_path(cr);
    fillAndStroke(c, glaze, kRoomInk, 2.5);
    ellipse(c, X(cx), Y(cy + 48), 36, 9);
    fillAndStroke(c, {0.96, 0.95, 0.9}, kRoomInk, 2);
    cairo_arc(cr, X(cx), Y(cy), 20, 0, 2 * M_PI);
    fillAndStroke(c, {0.85, 0.2, 0.12}, {0.5, 0.1, 0.05}, 2);
    TextStyle style;
    style.size = 22;
    style.bold = true;
    style.colour = {1, 0.92, 0.7};
    c.text("米", X(cx), Y(cy), style);
}

void roomKitchen(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width();
    // Whitewashed wall with a wooden wainscot, earthen floor.
    verticalGradient(c, 0, 0, w, Y(110), {0.62, 0.58, 0.5}, {0.78, 0.74, 0.64});
    // The left corner at screen -160 maps to pixel 0 and the right corner at 1120 to pixel 1280,
    // so the wainscot covers the whole background width.
    screenRect(c, -160, 110, 1120, 150);
    c.setColour({0.45, 0.32, 0.2});
    cairo_fill(cr);
    // Because the floor's horizon is 110, its gradient starts exactly at the wainscot's lower
    // edge.
    floorTiles(c, 110, {0.5, 0.4, 0.3}, 2);
    cairo_rectangle(cr, 0, 0, w, 28);
    c.setColour({0.3, 0.2, 0.12});
    cairo_fill(cr);

    latticeWindow(c, 300, 330, 430, 450, {0.45, 0.55, 0.75});
    // Strings of garlic and chillies by the window.
    for (int i = 0; i < 6; ++i) {
        // Six garlic heads and six chillies hang 16 points apart, from height 440 down to 360, on
        // either side of the window.
        ellipse(c, X(455), Y(440 - i * 16), 7, 8);
        fillAndStroke(c, {0.95, 0.92, 0.85}, {0.5, 0.45, 0.4}, 1);
        ellipse(c, X(275), Y(440 - i * 16), 4, 9);
        fillAndStroke(c, {0.8, 0.1, 0.05}, {0.4, 0.05, 0.02}, 1);
    }

    // Brick stove with its fire mouth; the closed steamer sits on it at (140,132).
    screenRect(c, 40, 20, 250, 92);
    fillAndStroke(c, {0.6, 0.32, 0.22}, kRoomInk, 2);
    c.setColour({0.4, 0.2, 0.14});
    cairo_set_line_width(cr, 1);
    // Brick courses fall at heights 32, 44, 56, 68 and 80, inside the stove body from 20 to 92.
    for (double y = 32; y < 92; y += 12) {
        cairo_move_to(cr, X(40), Y(y));
        cairo_line_to(cr, X(250), Y(y));
    }
    cairo_stroke(cr);
    screenRect(c, 34, 88, 256, 96);
    fillAndStroke(c, {0.45, 0.42, 0.38}, kRoomInk, 1.5);
    // The fire mouth is a dark arch from x 110 to 170 whose half circle rises to height 80. The
    // orange glow is centred inside it at height 32.
    cairo_move_to(cr, X(110), Y(22));
    cairo_line_to(cr, X(110), Y(50));
    cairo_arc(cr, X(140), Y(50), 30, M_PI, 2 * M_PI);
    cairo_line_to(cr, X(170), Y(22));
    cairo_close_path(cr);
    c.setColour({0.08, 0.05, 0.04});
    cairo_fill(cr);
    glow(c, X(140), Y(32), 26, {1, 0.45, 0.1}, 0.6);
    // The steamer is drawn after the stove slab, so its basket covers the slab's edge.
    closedSteamer(c, 140);

    // Bench under the ladle, shelf for the second bowl, the rice jar on the floor.
    screenRect(c, 300, 96, 380, 117);
    fillAndStroke(c, {0.5, 0.34, 0.2}, kRoomInk, 1.5);
    screenRect(c, 228, 139, 322, 147);
    fillAndStroke(c, {0.45, 0.3, 0.18}, kRoomInk, 1.5);
    riceJar(c, 389.43, 165);

    // Wall shelf holding the lamp and the mouse.
    screenRect(c, 450, 197, 570, 205);
    fillAndStroke(c, {0.45, 0.3, 0.18}, kRoomInk, 1.5);
    // Chopping table with the machete and the third bowl.
    screenRect(c, 540, 20, 780, 86);
    fillAndStroke(c, {0.55, 0.38, 0.22}, kRoomInk, 2);
    screenRect(c, 530, 82, 790, 90);
    fillAndStroke(c, {0.62, 0.45, 0.28}, kRoomInk, 1.5);
    // Nails for the calendar, the compass and the nameplate.
    for (auto [x, y] : {std::pair<double, double>{648, 380}, {173, 372}, {125, 232}}) {
        // The list's element type comes from the explicitly typed first pair. Each nail is filled
        // at once so the next arc starts a new path.
        cairo_arc(cr, X(x), Y(y), 3, 0, 2 * M_PI);
        c.setColour(kRoomInk);
        cairo_fill(cr);
    }
}

// ---- Story scene: the festival night of the ghosts ----
void storyNight(Canvas& c) {
    // The night scene is built back to front: sky and stars, moon, rooftop silhouette, floor,
    // ghosts, lanterns, offering pedestal, then the story scroll.
    cairo_t* cr = c.cr();
    const double w = c.width();
    verticalGradient(c, 0, 0, w, Y(150), {0.03, 0.04, 0.12}, {0.2, 0.12, 0.28});
    Random random(21);
    for (int i = 0; i < 80; ++i) {
        // Stars stay between pixel rows 0 and Y(260) = 280, in the sky above the rooftops.
        cairo_arc(cr, random.range(0, w), random.range(0, Y(260)), random.range(0.6, 1.6), 0, 2 * M_PI);
        c.setColour({1, 1, 0.9}, random.range(0.3, 0.9));
        cairo_fill(cr);
    }
    glow(c, X(610), Y(470), 110, {1, 0.95, 0.7}, 0.4);
    cairo_arc(cr, X(610), Y(470), 44, 0, 2 * M_PI);
    c.setColour({1, 0.96, 0.78});
    cairo_fill(cr);
    // Rooftops of the courtyard against the sky.
    c.setColour({0.04, 0.03, 0.06});
    // The silhouette starts at pixel x 0 (screen -160) and follows the roof line. It drops back to
    // screen 150 at both sides, so the floor drawn next meets its lower edge.
    cairo_move_to(cr, 0, Y(230));
    cairo_line_to(cr, X(-60), Y(300));
    cairo_line_to(cr, X(260), Y(300));
    cairo_curve_to(cr, X(300), Y(300), X(320), Y(310), X(330), Y(325));
    cairo_line_to(cr, X(320), Y(230));
    cairo_line_to(cr, X(860), Y(230));
    cairo_line_to(cr, X(880), Y(300));
    cairo_line_to(cr, w, Y(300));
    cairo_line_to(cr, w, Y(150));
    cairo_line_to(cr, 0, Y(150));
    cairo_close_path(cr);
    cairo_fill(cr);
    floorTiles(c, 150, {0.35, 0.33, 0.38}, 3);
    // A procession of faint ghosts drifting along the far wall.
    for (int i = 0; i < 7; ++i)
        smallGhost(c, X(40 + i * 75), Y(200 + (i % 2) * 14), 28, 0.45);
    // Both lanterns use the default cord start, so their cords hang from the top edge.
    lantern(c, 420, 420, 22);
    lantern(c, 520, 445, 18);

    // Stone pedestal with the bronze offering cauldron; the leaves burn at (721.5,363).
    screenRect(c, 680, 120, 762, 330);
    fillAndStroke(c, {0.45, 0.43, 0.46}, kRoomInk, 2);
    screenRect(c, 668, 110, 774, 124);
    fillAndStroke(c, {0.5, 0.48, 0.5}, kRoomInk, 2);
    screenRect(c, 670, 326, 772, 338);
    fillAndStroke(c, {0.5, 0.48, 0.5}, kRoomInk, 2);
    // With controls at height 330, the cauldron's underside dips to 372 - 0.75*42 = 340.5, just
    // above the pedestal cap that ends at 338.
    cairo_move_to(cr, X(666), Y(372));
    cairo_curve_to(cr, X(670), Y(330), X(772), Y(330), X(776), Y(372));
    cairo_close_path(cr);
    fillAndStroke(c, {0.5, 0.38, 0.18}, kRoomInk, 2.5);
    // The rim ellipse is centred at x 721, the middle of the bowl's span from 666 to 776.
    ellipse(c, X(721), Y(372), 55, 9);
    fillAndStroke(c, {0.18, 0.12, 0.08}, kGold, 2);
    TextStyle carving;
    carving.size = 20;
    carving.colour = {0.25, 0.23, 0.26};
    carving.bold = true;
    c.text("祭", X(721), Y(260), carving);
    c.text("台", X(721), Y(230), carving);

    // The story on a scroll at the top left.
    c.roundedRect(X(40), Y(520), 300, 118, 8);
    // The scroll spans 300 pixels across from screen x 40 and 118 pixels down from height 520,
    // ending near 402.
    fillAndStroke(c, {0.93, 0.86, 0.68}, {0.45, 0.3, 0.15}, 3, 0.93);
    TextStyle story;
    story.size = 20;
    story.colour = kRoomInk;
    story.align = Align::Left;
    // The lines are left-aligned at x 58 and placed 28 points apart.
    c.text("七月十五，中元之夜，", X(58), Y(490), story);
    c.text("百鬼夜行。", X(58), Y(462), story);
    c.text("以枯叶祭火，方可前行。", X(58), Y(434), story);
}

// ---- Third room: the chamber of the stone door ----
void stoneWall(Canvas& c, double bottom, Rgb stone, uint32_t seed) {
    // Stone courses are 46 pixels high, laid upwards from the wall's bottom row until the top edge
    // is passed. Their joints alternate by half a block from course to course.
    cairo_t* cr = c.cr();
    const double w = c.width();
    verticalGradient(c, 0, 0, w, Y(bottom), shade(stone, -0.5), stone);
    Random random(seed);
    c.setColour(shade(stone, -0.65), 0.8);
    cairo_set_line_width(cr, 2);
    int row = 0;
    // For bottom 100 the courses start at rows 440, 394 and so on. The last one, at row 26,
    // reaches past the top edge and is clipped.
    for (double y = Y(bottom); y > 0; y -= 46, ++row) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
        // Odd courses start 45 pixels in. Joints are 80 to 100 pixels apart, set by the seeded
        // random generator, so the bond looks irregular but stays the same from one run to the
        // next.
        for (double x = (row % 2) * 45; x < w; x += 90 + random.range(-10, 10)) {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x, y - 46);
        }
    }
    cairo_stroke(cr);
}

// A stone post below the fire point and a green flame with a wide halo at that point.
void ghostTorch(Canvas& c, double screenX, double screenY) {
    screenRect(c, screenX - 5, screenY - 50, screenX + 5, screenY - 8);
    fillAndStroke(c, {0.3, 0.28, 0.26}, kRoomInk, 1.5);
    glow(c, X(screenX), Y(screenY), 50, {0.4, 1, 0.7}, 0.45);
    ellipse(c, X(screenX), Y(screenY), 8, 14);
    fillAndStroke(c, {0.6, 1, 0.8}, {0.2, 0.7, 0.5}, 1.5);
}

// The stone double door, with the coin-shaped lock where its leaves meet.
// Given in the caller's pixel frame: centre x, top, width, height, lock centre.
void stoneDoor(Canvas& c, double cx, double top, double width, double height, double lockY,
               double lockRadius) {
    // The surround extends width*0.08 past each side and height*0.1 above the top. Its height of
    // 1.1*height makes its bottom flush with the door's bottom, since top - 0.1h + 1.1h = top + h.
    cairo_t* cr = c.cr();
    const Rgb stone{0.5, 0.52, 0.5};
    cairo_rectangle(cr, cx - width / 2 - width * 0.08, top - height * 0.1, width * 1.16, height * 1.1);
    fillAndStroke(c, {0.32, 0.33, 0.34}, kRoomInk, 3);
    for (int leaf = 0; leaf < 2; ++leaf) {
        const double l = leaf == 0 ? cx - width / 2 : cx;
        // Each leaf is inset by 1 pixel at both edges, leaving a 2-pixel seam at the centre line.
        cairo_rectangle(cr, l + 1, top, width / 2 - 2, height);
        cairo_pattern_t* pattern = cairo_pattern_create_linear(l, 0, l + width / 2, 0);
        // The two leaves use opposite shading across their widths, which sets the lighter and
        // darker sides apart at the seam.
        const Rgb a = shade(stone, leaf == 0 ? -0.1 : 0.05), b = shade(stone, leaf == 0 ? 0.05 : -0.15);
        cairo_pattern_add_color_stop_rgb(pattern, 0, a.r, a.g, a.b);
        cairo_pattern_add_color_stop_rgb(pattern, 1, b.r, b.g, b.b);
        cairo_set_source(cr, pattern);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(pattern);
        c.setColour(kRoomInk);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        // Carved panels with a ghost-warding pattern.
        cairo_rectangle(cr, l + width * 0.06, top + height * 0.08, width * 0.38, height * 0.32);
        cairo_rectangle(cr, l + width * 0.06, top + height * 0.58, width * 0.38, height * 0.34);
        c.setColour(shade(stone, -0.45));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // The circle sits at the upper panel's centre, at 0.25*width across and 0.24*height down.
        // Its path starts fresh because the stroke above cleared the panel path.
        cairo_arc(cr, l + width * 0.25, top + height * 0.24, width * 0.08, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    // The coin is drawn last, so it covers the seam at the lock height.
    cashCoin(c, cx, lockY, lockRadius, {0.72, 0.55, 0.2});
}

void roomDoorHall(Canvas& c) {
    cairo_t* cr = c.cr();
    stoneWall(c, 100, {0.33, 0.37, 0.4}, 4);
    floorTiles(c, 100, {0.35, 0.37, 0.38}, 5);
    // The door: leaves x 330-570, coin lock at (450,155).
    stoneDoor(c, X(450), Y(360), 240, 320, Y(155), 30);
    // The plaque at 395 sits just above the surround, whose top reaches 360 + 32 = 392.
    plaque(c, 450, 395, 100, "石门");
    ghostTorch(c, 250, 330);
    ghostTorch(c, 650, 330);
    // Cobwebs in the upper corner.
    c.setColour({0.9, 0.9, 0.9}, 0.35);
    cairo_set_line_width(cr, 1);
    for (int i = 0; i < 6; ++i) {
        // The rays start from pixel (160, 40), which is screen x 0 and 40 pixels below the top
        // edge. Six rays 130 pixels long fan out from 0 to 1.5 radians, pointing right and down.
        cairo_move_to(cr, X(0), 40);
        cairo_line_to(cr, X(0) + 130 * std::cos(i * 0.3), 40 + 130 * std::sin(i * 0.3));
    }
    for (double r : {40.0, 75.0, 110.0}) {
        // Starting a new sub-path keeps each arc from being joined to the end of the previous ray
        // or arc by a straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, X(0), 40, r, 0, 1.6);
    }
    cairo_stroke(cr);
    // The same vignette technique as the hall, centred on the door at pixel (610,290), with a
    // faintly tinted edge reaching 0.6 opacity.
    cairo_pattern_t* vignette = cairo_pattern_create_radial(X(450), Y(250), 150, X(450), Y(250), 760);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0.02, 0.02, 0.6);
    cairo_rectangle(cr, 0, 0, c.width(), c.height());
    cairo_set_source(cr, vignette);
    cairo_fill(cr);
    cairo_pattern_destroy(vignette);
}

// ---- Last room: outside at last, under the moon ----
void ending(Canvas& c) {
    // The ending scene is painted back to front: sky, stars, moon, two mountain ridges, the path,
    // the lit gate, then a dark band for the game's text.
    cairo_t* cr = c.cr();
    const double w = c.width();
    verticalGradient(c, 0, 0, w, kHeight, {0.03, 0.08, 0.16}, {0.3, 0.2, 0.32});
    Random random(31);
    for (int i = 0; i < 90; ++i) {
        // Star heights here are raw pixel rows from 0 to 330, not screen points.
        cairo_arc(cr, random.range(0, w), random.range(0, 330), random.range(0.5, 1.5), 0, 2 * M_PI);
        c.setColour({1, 1, 0.9}, random.range(0.3, 0.9));
        cairo_fill(cr);
    }
    glow(c, X(780), Y(440), 110, {1, 0.95, 0.75}, 0.4);
    cairo_arc(cr, X(780), Y(440), 46, 0, 2 * M_PI);
    c.setColour({1, 0.96, 0.8});
    cairo_fill(cr);
    // Mountain ridges and a path leading away from the house.
    const Rgb ridges[] = {{0.1, 0.13, 0.2}, {0.06, 0.08, 0.12}};
    // Layer 0 waves 60 points about height 150. Layer 1 sits 50 points lower with a shorter period
    // and a phase shift. Layer 1 is drawn second, so the darker ridge is in front.
    for (int layer = 0; layer < 2; ++layer) {
        cairo_move_to(cr, 0, kHeight);
        for (double x = 0; x <= w; x += 40)
            cairo_line_to(cr, x, Y(150 + layer * -50 + 60 * std::sin(x / (170.0 - layer * 50) + layer * 2)));
        cairo_line_to(cr, w, kHeight);
        cairo_close_path(cr);
        c.setColour(ridges[layer]);
        cairo_fill(cr);
    }
    // The path is a strip about 80 points wide near the gate that narrows to 12 points at its far
    // end near (646,129).
    cairo_move_to(cr, X(80), Y(60));
    cairo_curve_to(cr, X(300), Y(30), X(560), Y(90), X(640), Y(130));
    cairo_line_to(cr, X(652), Y(128));
    cairo_curve_to(cr, X(560), Y(60), X(320), Y(0), X(160), Y(60));
    cairo_close_path(cr);
    c.setColour({0.35, 0.3, 0.3}, 0.8);
    cairo_fill(cr);
    // The open gate of the house left behind, lit from inside.
    screenRect(c, 40, 60, 200, 200);
    // The lit doorway is filled over the gate block, 90 points wide and 110 tall.
    fillAndStroke(c, {0.15, 0.08, 0.05}, kRoomInk, 3);
    screenRect(c, 75, 60, 165, 170);
    c.setColour({1, 0.8, 0.4}, 0.85);
    cairo_fill(cr);
    cairo_move_to(cr, X(10), Y(195));
    cairo_curve_to(cr, X(60), Y(205), X(90), Y(235), X(120), Y(245));
    cairo_curve_to(cr, X(150), Y(235), X(180), Y(205), X(230), Y(195));
    cairo_close_path(cr);
    fillAndStroke(c, {0.08, 0.05, 0.05}, kRoomInk, 2);
    // The cord starts at height 200, the gate's lintel, instead of the top edge.
    lantern(c, 215, 170, 14, 200);
    // A dark band behind the notice drawn by the game at (480,270).
    cairo_rectangle(cr, 0, Y(310), w, 80);
    // The band covers screen heights 230 to 310, which centres it on height 270. The gold rules
    // drawn next mark its two edges.
    c.setColour({0, 0, 0}, 0.55);
    cairo_fill(cr);
    for (double y : {310.0, 230.0}) {
        cairo_move_to(cr, X(150), Y(y));
        cairo_line_to(cr, X(810), Y(y));
    }
    c.setColour(kGold, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// ---- Title ----
void titleCover(Canvas& c, const ImageEntry& e) {
    // The title cover paints a sky, stars and moon, the house silhouette with lit windows, ghosts,
    // then three lines of outlined text.
    cairo_t* cr = c.cr();
    const double w = c.width();
    // The lower sky colour comes from the entry, so the cover's tint is set by the resource table
    // and not here.
    verticalGradient(c, 0, 0, w, kHeight, {0.03, 0.04, 0.1}, rgb(e.colour));
    Random random(41);
    for (int i = 0; i < 100; ++i) {
        cairo_arc(cr, random.range(0, w), random.range(0, 300), random.range(0.5, 1.6), 0, 2 * M_PI);
        c.setColour({1, 1, 0.9}, random.range(0.3, 0.9));
        cairo_fill(cr);
    }
    glow(c, X(120), Y(450), 120, {1, 0.9, 0.7}, 0.35);
    cairo_arc(cr, X(120), Y(450), 55, 0, 2 * M_PI);
    c.setColour({1, 0.95, 0.8});
    cairo_fill(cr);
    // The haunted house: a gate-house with curved eaves and lit windows. Its
    // walls are dark slate rather than black, so the dark panel of a toast
    // shown over them (low in the middle of the screen) still stands out.
    c.setColour({0.14, 0.13, 0.19});
    // The walls run from x 170 to 790 up to height 230. The eaves flare out to 120 and 840, and
    // the ridge lies at 330 from x 300 to 660.
    cairo_move_to(cr, X(170), Y(0));
    cairo_line_to(cr, X(170), Y(230));
    cairo_line_to(cr, X(120), Y(230));
    cairo_curve_to(cr, X(200), Y(250), X(260), Y(300), X(300), Y(330));
    cairo_line_to(cr, X(660), Y(330));
    cairo_curve_to(cr, X(700), Y(300), X(760), Y(250), X(840), Y(230));
    cairo_line_to(cr, X(790), Y(230));
    cairo_line_to(cr, X(790), Y(0));
    cairo_close_path(cr);
    // fill_preserve lets the 3-pixel dark outline be stroked along the same silhouette path.
    cairo_fill_preserve(cr);
    c.setColour({0.03, 0.03, 0.05});
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Courses of the wall, faint, under the eaves.
    for (double y = 30; y < 230; y += 40) {
        // Courses fall at heights 30, 70, 110, 150 and 190, all below the eaves.
        cairo_move_to(cr, X(172), Y(y));
        cairo_line_to(cr, X(788), Y(y));
    }
    c.setColour({0.09, 0.085, 0.12});
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The glow is drawn before the 40x50 window so that the window's flat colour stays crisp at
    // its centre.
    for (auto [x, y] : {std::pair<double, double>{250, 120}, {690, 120}}) {
        glow(c, X(x), Y(y), 50, {1, 0.6, 0.2}, 0.5);
        screenRect(c, x - 20, y - 25, x + 20, y + 25);
        c.setColour({1, 0.7, 0.3});
        cairo_fill(cr);
    }
    // Ghosts drifting out of the house.
    for (auto [x, y] : {std::pair<double, double>{240, 420}, {700, 420}, {130, 300}})
        smallGhost(c, X(x), Y(y), 44, 0.8);
    TextStyle title;
    title.size = 76;
    title.bold = true;
    title.colour = {0.95, 0.25, 0.2};
    title.outline = 4;
    title.outlineColour = {0.1, 0, 0};
    // The main title text is the entry's caption, so it is set by the resource table.
    c.text(e.caption, X(470), Y(460), title);
    TextStyle name;
    name.size = 30;
    name.colour = {0.95, 0.9, 0.8};
    name.outline = 2;
    c.text("Morvane", X(470), Y(395), name);
    TextStyle tagline;
    tagline.size = 18;
    tagline.colour = {0.85, 0.8, 0.7};
    c.text("史上最难最神秘的密室逃生游戏", X(470), Y(362), tagline);
}

void doorClosed(Canvas& c, double offsetX) {
    cairo_t* cr = c.cr();
    // Translating, then clipping to 640x480, confines this frame to its own cell of a sheet. The
    // restore at the end undoes both the offset and the clip.
    cairo_save(cr);
    cairo_translate(cr, offsetX, 0);
    cairo_rectangle(cr, 0, 0, 640, 480);
    cairo_clip(cr);
    verticalGradient(c, 0, 0, 640, 480, {0.2, 0.22, 0.25}, {0.1, 0.11, 0.12});
    // With these pixel arguments the leaves span x 120 to 520 and y 60 to 440, and the lock sits
    // at (320,240) with radius 40.
    stoneDoor(c, 320, 60, 400, 380, 240, 40);
    TextStyle title;
    title.size = 26;
    title.bold = true;
    title.colour = {0.85, 0.8, 0.65};
    title.outline = 2;
    // Along the bottom edge: the room's back button sits over the top middle.
    c.text("石门紧锁", 320, 465, title);
    cairo_restore(cr);
}

// The open-door frame draws the same surround as doorClosed, with a lit corridor and steps where
// the leaves were, and both leaves swung back edge-on.
void doorOpen(Canvas& c, double offsetX) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, offsetX, 0);
    cairo_rectangle(cr, 0, 0, 640, 480);
    cairo_clip(cr);
    verticalGradient(c, 0, 0, 640, 480, {0.2, 0.22, 0.25}, {0.1, 0.11, 0.12});
    // This matches the surround stoneDoor draws in doorClosed: 120 - 400*0.08 = 88, 60 - 380*0.1 =
    // 22, 400*1.16 = 464 and 380*1.1 = 418.
    cairo_rectangle(cr, 120 - 32, 60 - 38, 464, 418);
    fillAndStroke(c, {0.32, 0.33, 0.34}, kRoomInk, 3);
    // The passage beyond: light at the end of a corridor.
    cairo_rectangle(cr, 120, 60, 400, 380);
    // The light is brightest at (320,250) and falls to near black 260 pixels out, past the corners
    // of the opening.
    cairo_pattern_t* light = cairo_pattern_create_radial(320, 250, 10, 320, 250, 260);
    cairo_pattern_add_color_stop_rgb(light, 0, 1, 0.95, 0.75);
    cairo_pattern_add_color_stop_rgb(light, 0.35, 0.55, 0.45, 0.3);
    cairo_pattern_add_color_stop_rgb(light, 1, 0.05, 0.04, 0.03);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // Each step is inset 28 more pixels per side and placed 26 higher. At i=4 the step is 116 wide
    // at y 336.
    for (int i = 0; i < 5; ++i) { // steps up towards the light
        const double inset = 30 + i * 28;
        cairo_rectangle(cr, 120 + inset, 440 - i * 26, 400 - 2 * inset, 14);
        c.setColour({0.25, 0.22, 0.2}, 0.8);
        cairo_fill(cr);
    }
    // Both leaves swung inwards, seen edge-on.
    for (int leaf = 0; leaf < 2; ++leaf) {
        // Each leaf is a trapezoid 70 pixels deep. It is full height at the door edge and shrinks
        // to rows 100 to 400 at its inner edge.
        const double outer = leaf == 0 ? 120 : 520, inner = leaf == 0 ? 190 : 450;
        cairo_move_to(cr, outer, 60);
        cairo_line_to(cr, inner, 100);
        cairo_line_to(cr, inner, 400);
        cairo_line_to(cr, outer, 440);
        cairo_close_path(cr);
        fillAndStroke(c, {0.45, 0.47, 0.45}, kRoomInk, 2.5);
    }
    TextStyle title;
    title.size = 26;
    title.bold = true;
    title.colour = {1, 0.95, 0.7};
    title.outline = 2;
    // Along the bottom edge: the room's back button sits over the top middle.
    c.text("石门已开", 320, 465, title);
    cairo_restore(cr);
}

} // namespace

// Returns true once the entry's art has been painted. It returns false for any Art value not
// handled here, without drawing anything.
bool paintRoom(Canvas& canvas, const ImageEntry& entry) {
    switch (entry.art) {
    case Art::TitleCover:
        titleCover(canvas, entry);
        return true;
    case Art::RoomHall:
        roomHall(canvas);
        return true;
    case Art::RoomKitchen:
        roomKitchen(canvas);
        return true;
    case Art::StoryNight:
        storyNight(canvas);
        return true;
    case Art::RoomDoorHall:
        roomDoorHall(canvas);
        return true;
    case Art::Ending:
        ending(canvas);
        return true;
    case Art::DoorClosed:
        doorClosed(canvas, 0);
        return true;
    case Art::DoorOpen:
        doorOpen(canvas, 0);
        return true;
    // The sheet holds two 640x480 frames side by side: the closed door at x 0 to 640 and the open
    // door at x 640 to 1280.
    case Art::DoorSheet:
        doorClosed(canvas, 0);
        doorOpen(canvas, 640);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
