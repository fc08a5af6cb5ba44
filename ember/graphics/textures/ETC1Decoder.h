#pragma once

#include <cstddef>
#include <cstdint>

namespace ember {

// Bytes of ETC1 blocks (8 bytes per 4 x 4) covering width x height, partial
// blocks at the edges included; 0 for a size of 0 or less.
uint64_t etc1LevelSize(int width, int height);

// Decodes ETC1 blocks into width x height pixels of pixelSize bytes: 3 gives
// RGB888, 2 gives RGB565 (little-endian 16-bit words). Rows are stride bytes apart,
// top down. False, with nothing written, for another pixel size, a stride too
// small for a row, or srcLength shorter than the blocks.
bool decodeETC1(const uint8_t* src, size_t srcLength, uint8_t* dst, int width, int height, int pixelSize,
                int stride);

} // namespace ember
