#pragma once

#include <string>

namespace assetgen {

// The property-list text of the third room's sprite sheet (format 2: "frame",
// "offset", "rotated", "sourceSize" per frame; "format" and "textureFileName" in
// "metadata"), from the table's frames.
std::string sheetPropertyList();

} // namespace assetgen
