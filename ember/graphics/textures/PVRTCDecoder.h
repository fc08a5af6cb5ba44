#pragma once

#include <cstddef>
#include <cstdint>

namespace ember {

// Bytes of one PVRTC level: blocks of 4 x 4 pixels (4 bits per pixel) or 8 x 4
// (2 bits), at least 2 blocks each way, 8 bytes each. 0 for a size of 0 or less.
uint64_t pvrtcLevelSize(int width, int height, bool twoBitsPerPixel);

// Decodes one PVRTC level (blocks in twiddled order) into width x height RGBA
// pixels, rows top down. False, with nothing written, when srcLength is shorter
// than the level, the block counts are not powers of two or the blocks do not
// cover the whole size.
bool decodePVRTC(const uint8_t* src, size_t srcLength, int width, int height, bool twoBitsPerPixel,
                 uint8_t* dstRGBA);

} // namespace ember
