#pragma once

#include "tools/assetgen/Canvas.h"

#include <cstdint>

namespace assetgen {

// Small drawing helpers shared by the painters. Coordinates are cairo's: pixels,
// origin at the top left.

// Fixed-seed generator: the same seed draws the same picture every run.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    // Uniform in [low, high).
    double range(double low, double high) { return low + (high - low) * ((next() >> 8) / 16777216.0); }

private:
    uint32_t state_;
};

void verticalGradient(Canvas& canvas, double x, double y, double w, double h, Rgb top, Rgb bottom);
// Fills the current path with `fill` and strokes it with `line` (width in pixels), clearing it.
void fillAndStroke(Canvas& canvas, Rgb fill, Rgb line, double width, double fillAlpha = 1.0);
void ellipse(Canvas& canvas, double cx, double cy, double rx, double ry);
// A soft round glow: `colour` at the centre fading to nothing at `radius`.
void glow(Canvas& canvas, double cx, double cy, double radius, Rgb colour, double alpha);
// A small floating sheet ghost with a wavy hem and two eyes, for scenery.
void smallGhost(Canvas& canvas, double cx, double cy, double size, double alpha);
// Chinese cash coin: round, square hole; used by items and by backgrounds.
void cashCoin(Canvas& canvas, double cx, double cy, double radius, Rgb metal);

} // namespace assetgen
