#pragma once

namespace assetgen {

class Canvas;
struct ImageEntry;

// A short caption on a dark pill, centred at (cx, cy), `size` pixels high text.
void captionTag(Canvas& canvas, const char* text, double cx, double cy, double size);

// The entry's caption along the bottom of its picture, when the table says it
// shows one (showsCaption); the English word only where it still fits the
// picture's width.
void drawCaption(Canvas& canvas, const ImageEntry& entry);

} // namespace assetgen
