/*
 * Test helpers that read a PNG into RGBA bytes with libpng's simplified API and compare pixels as
 * 0xRRGGBB values, channel by channel.
 */
#include "tests/app/AppTestSupport.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace apptest {

uint32_t Picture::rgb(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // Alpha is dropped. x and y must lie inside the picture.
    return (uint32_t{rgba[at]} << 16) | (uint32_t{rgba[at + 1]} << 8) | uint32_t{rgba[at + 2]};
}

Picture readPng(const std::string& path) {
    Picture picture;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // On any read failure the picture is empty, with width and height 0.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.rgba.clear();
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    // Compares blue, green and red in turn; each may differ by up to tolerance.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

} // namespace apptest
