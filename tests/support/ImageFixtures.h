#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Small image files made in memory for the decoder tests and the fuzzers'
// seed corpus. Each returns the whole file; an empty vector means the
// library refused to write it.
namespace ember::test {

using Bytes = std::vector<uint8_t>;

// PNG through libpng's writer. colourType and bitDepth as libpng takes them;
// samples are the raw values per channel, row by row (16-bit samples as
// values up to 65535). palette is RGB triples, trns the transparency chunk
// (alpha per palette entry, or one grey / RGB key colour).
struct PngSpec {
    PngSpec() = default;
    PngSpec(int w, int h, int type, int depth, bool interlace, std::vector<uint16_t> values,
            std::vector<uint8_t> colours = {}, std::vector<uint16_t> transparency = {})
        : width(w), height(h), colourType(type), bitDepth(depth), interlaced(interlace),
          samples(std::move(values)), palette(std::move(colours)), trns(std::move(transparency)) {}

    int width = 1;
    int height = 1;
    int colourType = 6; // PNG_COLOR_TYPE_RGB_ALPHA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint16_t> trns;
};
Bytes makePng(const PngSpec& spec);

// JPEG through libjpeg's compressor; components 1 (grey), 3 (RGB) or 4 (CMYK).
Bytes makeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples, int quality = 100);

// TIFF written by libtiff to a temporary file and read back. samplesPerPixel
// 1 (grey), 3 (RGB) or 4 (RGBA with unassociated alpha). bigEndian gives an
// "MM" file.
Bytes makeTiff(int width, int height, int samplesPerPixel, const std::vector<uint8_t>& samples,
               bool bigEndian = false);

// Lossless WebP of RGBA pixels.
Bytes makeWebp(int width, int height, const std::vector<uint8_t>& rgba);

// gzip and the engine's container ("EMZ!", or "EMZp" scrambled) around a file.
Bytes gzipWrap(const Bytes& file);
Bytes emzWrap(const Bytes& file, bool scrambled = false);

// Container headers followed by the given payload.
Bytes makePvrV2(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t dataLength,
                const Bytes& payload);
Bytes makePvrV3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t mipmapCount, uint32_t flags,
                const Bytes& metadata, const Bytes& payload, uint32_t metadataLength = UINT32_MAX);
Bytes makePkm(uint16_t width, uint16_t height, const Bytes& blocks);
Bytes makeDds(uint32_t width, uint32_t height, uint32_t mipmapCount, const char* fourCC, const Bytes& blocks);
// levels: the block data of each level, each written after its size word.
Bytes makeKtx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t mipmapCount,
              const std::vector<Bytes>& levels, uint32_t keyValueLength = 0);
// TGA header (18 bytes), an image ID of idLength bytes, then the payload.
Bytes makeTga(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor,
              const Bytes& payload, uint8_t idLength = 0);

// Repeats an 8- or 16-byte block count times.
Bytes repeatBlock(const Bytes& block, size_t count);

} // namespace ember::test
