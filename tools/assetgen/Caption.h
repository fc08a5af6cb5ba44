#pragma once

#include <string>

namespace assetgen {

class Canvas;
struct ImageEntry;

// A short caption on a dark pill centred at (cx, cy) of a picture the game shows
// at `shownScale`; its text is `size` pixels high on screen. The pill is drawn at
// the screen's resolution and enlarged into the picture, so that shrinking the
// picture back on screen cannot drop the glyphs' thin strokes.
void captionTag(Canvas& canvas, const std::string& text, double cx, double cy, double size,
                double shownScale);

// The entry's caption along the bottom of its picture, when the table says it
// shows one (showsCaption), kCaptionSize high on screen; the English word
// beside or under it only where it still fits.
void drawCaption(Canvas& canvas, const ImageEntry& entry);

} // namespace assetgen
