#pragma once

namespace assetgen {

class Canvas;
struct ImageEntry;

// Things lying in rooms and their bag icons: shapes and colours that read as the
// thing, on a transparent ground. False for an art kind this painter does not draw.
bool paintProp(Canvas& canvas, const ImageEntry& entry);

} // namespace assetgen
