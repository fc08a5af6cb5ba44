#pragma once

namespace assetgen {

class Canvas;
struct ImageEntry;

// The painted backgrounds (title and rooms) and the third room's door close-ups.
// Backgrounds are 1280x540 with the 960-point design screen in the middle: they
// paint the scenery at the screen points where the game places its touch areas.
// False for an art kind this painter does not draw.
bool paintRoom(Canvas& canvas, const ImageEntry& entry);

} // namespace assetgen
