#pragma once

#include <cstddef>
#include <cstdint>

namespace ember {

enum class ATITCFormat { RGB, EXPLICIT_ALPHA, INTERPOLATED_ALPHA };

// Bytes of one 4 x 4 block: 8 for RGB, 16 for the two alpha formats.
size_t atitcBlockSize(ATITCFormat format);

// Bytes a width x height level takes in whole blocks; 0 for a size of 0 or less.
uint64_t atitcLevelSize(ATITCFormat format, int width, int height);

// Decodes one level into width x height RGBA pixels (red first), rows top
// down. False, with nothing written, when srcLength is shorter than the level.
bool decodeATITC(const uint8_t* src, size_t srcLength, int width, int height, ATITCFormat format,
                 uint8_t* dstRGBA);

} // namespace ember
