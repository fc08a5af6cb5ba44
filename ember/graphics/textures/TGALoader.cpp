#include "ember/graphics/textures/TGALoader.h"

#include "ember/graphics/textures/TexelBits.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ember {

namespace {

using texel::readLE16;

constexpr size_t kHeaderSize = 18;
// Larger sides cannot become textures on any GL this runs on.
constexpr int kMaxSide = 16384;

bool depthAllowed(int type, int bits) {
    if (type == 3) return bits == 8;
    return bits == 16 || bits == 24 || bits == 32;
}

// Fills every pixel or reports the data cut short; runs never pass the end
// of the image.
bool decodeRunLength(const uint8_t* src, size_t srcLength, size_t bytesPerPixel, size_t pixelCount,
                     uint8_t* dst) {
    size_t in = 0;
    size_t done = 0;
    while (done < pixelCount) {
        if (in >= srcLength) return false;
        const uint8_t count = src[in++];
        const size_t run = static_cast<size_t>(count & 0x7F) + 1;
        if (run > pixelCount - done) return false;
        if (count & 0x80) {
            if (srcLength - in < bytesPerPixel) return false;
            for (size_t i = 0; i < run; ++i)
                std::memcpy(dst + (done + i) * bytesPerPixel, src + in, bytesPerPixel);
            in += bytesPerPixel;
        } else {
            if ((srcLength - in) / bytesPerPixel < run) return false;
            std::memcpy(dst + done * bytesPerPixel, src + in, run * bytesPerPixel);
            in += run * bytesPerPixel;
        }
        done += run;
    }
    return true;
}

// A1R5G5B5 little-endian words into GL's R5G5B5A1. Without attribute bits
// in the descriptor the top bit carries no alpha and the pixel is opaque.
void repack16(uint8_t* pixels, size_t pixelCount, bool hasAlpha) {
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint16_t v = readLE16(pixels + i * 2);
        const uint16_t r = (v >> 10) & 0x1F;
        const uint16_t g = (v >> 5) & 0x1F;
        const uint16_t b = v & 0x1F;
        const uint16_t a = hasAlpha ? (v >> 15) : 1;
        const auto out = static_cast<uint16_t>((r << 11) | (g << 6) | (b << 1) | a);
        pixels[i * 2] = static_cast<uint8_t>(out & 0xFF);
        pixels[i * 2 + 1] = static_cast<uint8_t>(out >> 8);
    }
}

void flipRows(uint8_t* pixels, size_t rowBytes, int height) {
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + rowBytes * static_cast<size_t>(top);
        uint8_t* b = pixels + rowBytes * static_cast<size_t>(bottom);
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

TGAImage fail(TGAImage image, TGAStatus status) {
    std::free(image.pixels);
    image.pixels = nullptr;
    image.pixelsLength = 0;
    image.status = status;
    return image;
}

} // namespace

TGAImage loadTGA(const uint8_t* buffer, size_t length) {
    TGAImage image;
    if (!buffer || length < kHeaderSize) return fail(image, TGAStatus::MEMORY_ERROR);
    const size_t idLength = buffer[0];
    const int colourMapType = buffer[1];
    image.type = buffer[2];
    const size_t colourMapLength = readLE16(buffer + 5);
    const size_t colourMapEntryBits = buffer[7];
    image.width = readLE16(buffer + 12);
    image.height = readLE16(buffer + 14);
    image.bitsPerPixel = buffer[16];
    const uint8_t descriptor = buffer[17];

    if (image.type == 1) return fail(image, TGAStatus::INDEXED);
    if (image.type != 2 && image.type != 3 && image.type != 10) return fail(image, TGAStatus::UNSUPPORTED);
    if (!depthAllowed(image.type, image.bitsPerPixel) || image.width == 0 || image.height == 0 ||
        image.width > kMaxSide || image.height > kMaxSide) {
        return fail(image, TGAStatus::MEMORY_ERROR);
    }

    // The image ID and any colour map (unused by true-colour images) come
    // before the pixels.
    size_t offset = kHeaderSize + idLength;
    if (colourMapType == 1) offset += colourMapLength * ((colourMapEntryBits + 7) / 8);
    if (offset > length) return fail(image, TGAStatus::READ_ERROR);

    const size_t bytesPerPixel = static_cast<size_t>(image.bitsPerPixel) / 8;
    const size_t pixelCount = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const uint8_t* src = buffer + offset;
    const size_t srcLength = length - offset;
    // The file must be able to hold the pixels before they are allocated: a
    // header alone may ask for a gigabyte. Run-length data needs at least one
    // packet (count byte and one pixel) per 128 pixels.
    const size_t leastSource =
        image.type == 10 ? (pixelCount + 127) / 128 * (1 + bytesPerPixel) : pixelCount * bytesPerPixel;
    if (srcLength < leastSource) return fail(image, TGAStatus::READ_ERROR);
    image.pixelsLength = pixelCount * bytesPerPixel;
    image.pixels = static_cast<uint8_t*>(std::malloc(image.pixelsLength));
    if (!image.pixels) return fail(image, TGAStatus::MEMORY_ERROR);

    if (image.type == 10) {
        if (!decodeRunLength(src, srcLength, bytesPerPixel, pixelCount, image.pixels)) {
            return fail(image, TGAStatus::READ_ERROR);
        }
    } else {
        if (srcLength < image.pixelsLength) return fail(image, TGAStatus::READ_ERROR);
        std::memcpy(image.pixels, src, image.pixelsLength);
    }

    if (bytesPerPixel >= 3) {
        for (size_t i = 0; i < pixelCount; ++i) {
            uint8_t* p = image.pixels + i * bytesPerPixel;
            const uint8_t blue = p[0];
            p[0] = p[2];
            p[2] = blue;
        }
    } else if (bytesPerPixel == 2) {
        repack16(image.pixels, pixelCount, (descriptor & 0x0F) != 0);
    }
    // Bit 5 set means the rows are stored top first, as images are held;
    // otherwise the file starts at the bottom row.
    if ((descriptor & 0x20) == 0) flipRows(image.pixels, bytesPerPixel * image.width, image.height);
    image.status = TGAStatus::OK;
    return image;
}

} // namespace ember
