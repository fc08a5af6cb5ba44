/*
 * Maps each pixel format to what GL needs to upload it: internal format, format, type, bits per
 * pixel, and whether it is compressed and has alpha. The table is built once, on the first call to
 * pixelFormatInfoMap. bitsPerPixel reads its bits per pixel from that same table. Formats without
 * an entry, such as AUTO and NONE, are treated as unknown.
 */
#include "ember/graphics/textures/PixelFormat.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace ember {

namespace {

// Compressed formats have no GL format or type.
constexpr uint32_t NO_GL_ENUM = 0xFFFFFFFFu;

} // namespace

// Returns the same table on every call. It lives until the program ends, so callers may keep the
// reference.
const PixelFormatInfoMap& pixelFormatInfoMap() {
    // The map orders entries by enum value, whatever order they are listed in. For compressed
    // formats bpp is bits per pixel on average, e.g. 2 for PVRTC2 and 8 for DXT5.
    static const PixelFormatInfoMap table = {
        {PixelFormat::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, NO_GL_ENUM, NO_GL_ENUM, 2, true, false}},
        {PixelFormat::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, NO_GL_ENUM, NO_GL_ENUM, 2, true, true}},
        {PixelFormat::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, NO_GL_ENUM, NO_GL_ENUM, 4, true, false}},
        {PixelFormat::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, NO_GL_ENUM, NO_GL_ENUM, 4, true, true}},
        {PixelFormat::ETC, {GL_ETC1_RGB8_OES, NO_GL_ENUM, NO_GL_ENUM, 4, true, false}},
        // DXT1 as RGBA: its punch-through texels stay transparent, as the
        // software decoder makes them.
        {PixelFormat::S3TC_DXT1, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, NO_GL_ENUM, NO_GL_ENUM, 4, true, true}},
        {PixelFormat::S3TC_DXT3, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, NO_GL_ENUM, NO_GL_ENUM, 8, true, true}},
        {PixelFormat::S3TC_DXT5, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, NO_GL_ENUM, NO_GL_ENUM, 8, true, true}},
        {PixelFormat::ATC_RGB, {GL_ATC_RGB_AMD, NO_GL_ENUM, NO_GL_ENUM, 4, true, false}},
        {PixelFormat::ATC_EXPLICIT_ALPHA,
         {GL_ATC_RGBA_EXPLICIT_ALPHA_AMD, NO_GL_ENUM, NO_GL_ENUM, 8, true, true}},
        {PixelFormat::ATC_INTERPOLATED_ALPHA,
         {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, NO_GL_ENUM, NO_GL_ENUM, 8, true, true}},
    };
    return table;
}

unsigned int bitsPerPixel(PixelFormat format) {
    const auto& table = pixelFormatInfoMap();
    auto it = table.find(format);
    // Uses find rather than at, so an unknown format gives 0 instead of throwing.
    return it == table.end() ? 0u : static_cast<unsigned int>(it->second.bpp);
}

} // namespace ember
