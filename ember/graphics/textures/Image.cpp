#include "ember/graphics/textures/Image.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ember {

namespace {
// Read by decoders on the texture cache's loader thread.
std::atomic<bool> pvrImagesHavePremultipliedAlpha{false};
} // namespace

Image::Image() = default;

Image::~Image() {
    if (unpacked_) {
        for (int i = 0; i < numberOfMipmaps_; ++i)
            std::free(mipmaps_[i].address);
    } else {
        std::free(data_);
    }
}

bool Image::initWithImageFile(const std::string& path) {
    filePath_ = path;
    // No decoder is built in yet: every file is refused.
    return false;
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath) {
    filePath_ = fullPath;
    return false;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    static_cast<void>(data);
    static_cast<void>(dataLen);
    return false;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool premultiplied) {
    static_cast<void>(bitsPerComponent);
    if (!data || width <= 0 || height <= 0) return false;
    const auto bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (dataLen < 0 || static_cast<uint64_t>(dataLen) < bytes) return false;
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes));
    if (!copy) return false;
    std::memcpy(copy, data, bytes);
    std::free(data_);
    data_ = copy;
    dataLen_ = static_cast<ssize_t>(bytes);
    width_ = width;
    height_ = height;
    renderFormat_ = Texture2D::PixelFormat::RGBA8888;
    premultipliedAlpha_ = premultiplied;
    return true;
}

bool Image::isCompressed() const {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    auto it = table.find(renderFormat_);
    return it != table.end() && it->second.compressed;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    pvrImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::getPVRImagesHavePremultipliedAlpha() {
    return pvrImagesHavePremultipliedAlpha;
}

} // namespace ember
