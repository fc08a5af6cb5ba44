#pragma once

#include <cstdint>
#include <map>

namespace ember {

// What images and textures share: the pixel formats, what the GL needs to
// know of each, and mipmap levels. Texture2D names the formats as
// Texture2D::PixelFormat; images, which are decoded without a GL, take them
// from here.
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

// GL enumerants of one pixel format. Compressed formats have no format and
// type: both are 0xFFFFFFFF. A format with an entry still needs the GL's
// support (an extension) to become a texture.
struct PixelFormatInfo {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int bpp;
    bool compressed;
    bool alpha;
};
// Ordered by format code. Formats without an entry can never become textures.
using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

const PixelFormatInfoMap& pixelFormatInfoMap();
// 0 for AUTO, NONE and formats without an entry.
unsigned int bitsPerPixel(PixelFormat format);

// One mipmap level: its bytes (not owned) and their length.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int32_t len = 0;
};

} // namespace ember
