#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes width x height RGBA8 pixels, rows top-down, as a PNG file, atomically
// (see writeFileAtomically). False, and the old file untouched, on failure.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);

} // namespace host
