#pragma once

namespace assetgen {

class Canvas;
struct ImageEntry;

// Buttons that say what they do, the music toggle, the reset dialog, the bag's slot
// frames, the toast panel and the game's icon. False for an art kind this painter
// does not draw.
bool paintInterface(Canvas& canvas, const ImageEntry& entry);

} // namespace assetgen
