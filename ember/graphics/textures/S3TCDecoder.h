#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ember {

enum class S3TCFormat { DXT1, DXT3, DXT5 };

// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5.
size_t s3tcBlockSize(S3TCFormat format);

// Bytes a width x height level takes: whole blocks, partial ones at the right
// and bottom edges included. 0 for a size of 0 or less.
uint64_t s3tcLevelSize(S3TCFormat format, int width, int height);

// Decodes one level into width x height RGBA pixels (red in the first byte),
// rows top down. False, with nothing written, when srcLength is shorter than
// the level.
bool decodeS3TC(const uint8_t* src, size_t srcLength, int width, int height, S3TCFormat format,
                uint8_t* dstRGBA);

// Block pieces shared with the ATC decoder. Each writes the 16 values of a
// 4 x 4 block in row order.
// Explicit alpha: 8 bytes of 4-bit values.
void decodeExplicitAlphaBlock(const uint8_t* block, uint8_t alpha[16]);
// Interpolated alpha: two endpoints and 3-bit indices in 8 bytes.
void decodeInterpolatedAlphaBlock(const uint8_t* block, uint8_t alpha[16]);

using BlockDecoder = std::function<void(const uint8_t* block, uint8_t pixels[16][4])>;
// Decodes a level's 4 x 4 blocks in file order into width x height RGBA,
// clipping the blocks at the right and bottom edges. The caller has checked
// that src holds every block.
void decodeBlocks(const uint8_t* src, int width, int height, size_t blockSize, uint8_t* dstRGBA,
                  const BlockDecoder& decodeBlock);

} // namespace ember
