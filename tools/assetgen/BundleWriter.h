#pragma once

#include <string>

namespace assetgen {

// Writes every file of the resource table under `root` (created when missing):
// images, the sprite sheet's property list and the sounds. Returns false, after
// writing what it could, when any file failed; messages go to stderr.
bool writeBundle(const std::string& root);

// Draws every image of the table into one labelled overview picture (for looking
// at the art, not part of the bundle).
bool writeContactSheet(const std::string& root, const std::string& path);

} // namespace assetgen
