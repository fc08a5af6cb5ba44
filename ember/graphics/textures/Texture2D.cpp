#include "ember/graphics/textures/Texture2D.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/director/Director.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "ember/graphics/textures/Image.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace ember {

using PixelFormat = Texture2D::PixelFormat;

namespace {

// Compressed formats have no GL format or type.
constexpr uint32_t NO_GL_ENUM = 0xFFFFFFFFu;

PixelFormat defaultAlphaPixelFormat = PixelFormat::AUTO;

int bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::RGBA8888:
        return 4;
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::AI88:
    case PixelFormat::RGB565:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        return 2;
    case PixelFormat::I8:
    case PixelFormat::A8:
        return 1;
    default:
        return 0;
    }
}

// Rec. 601 luma, rounded.
uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

uint16_t pack565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

uint16_t pack4444(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}

uint16_t pack5551(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
}

// Every conversion goes through one RGBA pixel. A source without alpha reads
// as opaque; a grey source has r = g = b, whose luminance is the grey itself.
struct Rgba {
    uint8_t r, g, b, a;
};

Rgba readPixel(const unsigned char* in, PixelFormat format) {
    switch (format) {
    case PixelFormat::I8:
        return {in[0], in[0], in[0], 255};
    case PixelFormat::AI88:
        return {in[0], in[0], in[0], in[1]};
    case PixelFormat::RGB888:
        return {in[0], in[1], in[2], 255};
    default:
        return {in[0], in[1], in[2], in[3]};
    }
}

void writePixel(const Rgba& p, PixelFormat format, unsigned char* out) {
    const uint8_t lum = luminance(p.r, p.g, p.b);
    uint16_t word = 0;
    switch (format) {
    case PixelFormat::RGBA8888:
        out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        return;
    case PixelFormat::RGB888:
        out[0] = p.r, out[1] = p.g, out[2] = p.b;
        return;
    case PixelFormat::A8:
        out[0] = p.a;
        return;
    case PixelFormat::I8:
        out[0] = lum;
        return;
    case PixelFormat::AI88:
        out[0] = lum, out[1] = p.a;
        return;
    case PixelFormat::RGB565:
        word = pack565(p.r, p.g, p.b);
        break;
    case PixelFormat::RGBA4444:
        word = pack4444(p.r, p.g, p.b, p.a);
        break;
    case PixelFormat::RGB5A1:
        word = pack5551(p.r, p.g, p.b, p.a);
        break;
    default:
        return;
    }
    std::memcpy(out, &word, sizeof(word)); // native byte order, as GL reads it
}

bool conversionExists(PixelFormat from, PixelFormat to) {
    switch (from) {
    case PixelFormat::I8:
        return to == PixelFormat::RGBA8888 || to == PixelFormat::RGB888 || to == PixelFormat::RGB565 ||
               to == PixelFormat::AI88 || to == PixelFormat::RGBA4444 || to == PixelFormat::RGB5A1;
    case PixelFormat::AI88:
        return to == PixelFormat::RGBA8888 || to == PixelFormat::RGB888 || to == PixelFormat::RGB565 ||
               to == PixelFormat::A8 || to == PixelFormat::I8 || to == PixelFormat::RGBA4444 ||
               to == PixelFormat::RGB5A1;
    case PixelFormat::RGB888:
        return to == PixelFormat::RGBA8888 || to == PixelFormat::RGB565 || to == PixelFormat::I8 ||
               to == PixelFormat::AI88 || to == PixelFormat::RGBA4444 || to == PixelFormat::RGB5A1;
    case PixelFormat::RGBA8888:
        return to == PixelFormat::RGB888 || to == PixelFormat::RGB565 || to == PixelFormat::A8 ||
               to == PixelFormat::I8 || to == PixelFormat::AI88 || to == PixelFormat::RGBA4444 ||
               to == PixelFormat::RGB5A1;
    default:
        return false;
    }
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (name_) GL::deleteTexture(name_);
}

std::string Texture2D::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", name_,
                  static_cast<long>(pixelsWide_), static_cast<long>(pixelsHigh_), static_cast<double>(maxS_),
                  static_cast<double>(maxT_));
    return text;
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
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
    };
    return table;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    defaultAlphaPixelFormat = format;
}

PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return defaultAlphaPixelFormat;
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(pixelFormat_);
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(format);
    return it == table.end() ? 0u : static_cast<unsigned int>(it->second.bpp);
}

PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    if (format == originFormat || format == PixelFormat::AUTO || !data || dataLen <= 0 ||
        !conversionExists(originFormat, format)) {
        return originFormat;
    }
    const int inBytes = bytesPerPixel(originFormat);
    const int outBytes = bytesPerPixel(format);
    const ssize_t pixels = dataLen / inBytes;
    auto* converted = new (std::nothrow) unsigned char[static_cast<size_t>(pixels * outBytes)];
    // Without memory the pixels go up unconverted, in their own format.
    if (!converted) return originFormat;
    for (ssize_t i = 0; i < pixels; ++i) {
        writePixel(readPixel(data + i * inBytes, originFormat), format, converted + i * outBytes);
    }
    *outData = converted;
    *outDataLen = pixels * outBytes;
    return format;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh) {
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int32_t>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    if (!mipmaps || mipmapsNum < 1 || pixelsWide <= 0 || pixelsHigh <= 0) return false;
    if (getPixelFormatInfoMap().count(pixelFormat) == 0) return false;
    // Pixels are not uploaded to GL yet: no texture can be made.
    return false;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) return false;
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    if (image->getWidth() > maxSize || image->getHeight() > maxSize) return false;

    const PixelFormat renderFormat = image->getRenderFormat();
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) format = renderFormat;
    const int width = image->getWidth();
    const int height = image->getHeight();

    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, width, height);
    }
    if (image->isCompressed()) {
        return initWithData(image->getData(), image->getDataLen(), renderFormat, width, height);
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    const PixelFormat uploadFormat = convertDataToFormat(image->getData(), image->getDataLen(), renderFormat,
                                                         format, &converted, &convertedLen);
    const bool made = initWithData(converted, convertedLen, uploadFormat, width, height);
    if (converted != image->getData()) delete[] converted;
    if (made) premultipliedAlpha_ = image->hasPremultipliedAlpha();
    return made;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& fontDefinition) {
    if (!text || !*text) return false;
    static_cast<void>(fontDefinition);
    // Text drawing belongs to the platform layer, which cannot draw yet.
    return false;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (!name_) return false;
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(pixelFormat_);
    if (it == table.end() || it->second.compressed) return false;
    GL::bindTexture2D(name_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, it->second.format, it->second.type,
                    data);
    return true;
}

void Texture2D::setAntiAliasTexParameters() {
    if (antialias_) return;
    antialias_ = true;
    if (!name_) return;
    GL::bindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, hasMipmaps_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters() {
    if (!antialias_) return;
    antialias_ = false;
    if (!name_) return;
    GL::bindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    hasMipmaps_ ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Size Texture2D::getContentSize() const {
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(contentSize_.width / scale, contentSize_.height / scale);
}

} // namespace ember
