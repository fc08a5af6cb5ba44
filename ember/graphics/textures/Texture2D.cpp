/*
 * Uploads pixel data into GL ES 2 textures and keeps their state: GL name, size, format, filters
 * and shader program. The image, raw-data and text paths all end in initWithMipmaps, which checks
 * the levels against the format table and GPU support, replaces any earlier GL name, uploads every
 * level, and only then records size and format. Uncompressed pixels may first be converted to
 * another format by a converter chosen at run time for each format pair. A converted buffer is a
 * new[] array that the caller frees when its pointer differs from the source. A file-wide default
 * alpha format steers conversion for images and text.
 */
#include "ember/graphics/textures/Texture2D.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/TextDrawing.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace ember {

namespace {

// Target format for initWithImage(Image*) and for text bitmaps. AUTO keeps images in their render
// format and leaves text in RGBA8888.
PixelFormat defaultAlphaPixelFormat = PixelFormat::AUTO;

// Byte size of the formats the converters read or write; 0 for every other format.
// convertDataToFormat only reaches it for pairs conversionExists accepts, so its division never
// sees 0.
constexpr int bytesPerPixel(PixelFormat format) {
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
    // The weights sum to 1000, so white stays 255, and the +500 rounds. Pure red 255 gives (76245
    // + 500) / 1000 = 76.
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

uint16_t pack565(uint8_t r, uint8_t g, uint8_t b) {
    // Keeps the top bits of each channel: r = 255, g = 128, b = 0 gives (31 << 11) | (32 << 5) =
    // 0xFC00.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

uint16_t pack4444(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // The top nibble of each channel, with red highest; an alpha of 0x80 becomes 8.
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}

uint16_t pack5551(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Alpha keeps only its top bit, so any alpha of 128 or more becomes opaque and 127 or less
    // becomes fully clear.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
}

// Every conversion goes through one RGBA pixel. A source without alpha reads
// as opaque; a grey source has r = g = b, whose luminance is the grey itself.
struct Rgba {
    uint8_t r, g, b, a;
};

// The formats are template arguments so that each conversion compiles to a
// loop of its own with no per-pixel switch: a room's 1280x540 background
// goes from RGB888 to RGBA8888 at every room change.
template <PixelFormat From> Rgba readPixel(const unsigned char* in) {
    // converterFrom instantiates this only for I8, AI88, RGB888 and RGBA8888, and the default
    // branch serves RGBA8888.
    switch (From) {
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

template <PixelFormat To> void writePixel(const Rgba& p, unsigned char* out) {
    // The byte formats are stored directly and return. The three 16-bit packings break out to
    // share the word store below, and any other format writes nothing.
    uint16_t word = 0;
    switch (To) {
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
        out[0] = luminance(p.r, p.g, p.b);
        return;
    case PixelFormat::AI88:
        out[0] = luminance(p.r, p.g, p.b), out[1] = p.a;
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

using PixelConverter = void (*)(const unsigned char* in, unsigned char* out, ssize_t pixels);

// in must hold pixels * inBytes and out must hold pixels * outBytes; both strides are fixed at
// compile time.
template <PixelFormat From, PixelFormat To>
void convertPixels(const unsigned char* in, unsigned char* out, ssize_t pixels) {
    constexpr int inBytes = bytesPerPixel(From);
    constexpr int outBytes = bytesPerPixel(To);
    for (ssize_t i = 0; i < pixels; ++i)
        writePixel<To>(readPixel<From>(in + i * inBytes), out + i * outBytes);
}

// Turns the run-time target into the instantiation for a fixed source; a target outside these
// eight gives null.
template <PixelFormat From> PixelConverter converterFrom(PixelFormat to) {
    switch (to) {
    case PixelFormat::RGBA8888:
        return convertPixels<From, PixelFormat::RGBA8888>;
    case PixelFormat::RGB888:
        return convertPixels<From, PixelFormat::RGB888>;
    case PixelFormat::A8:
        return convertPixels<From, PixelFormat::A8>;
    case PixelFormat::I8:
        return convertPixels<From, PixelFormat::I8>;
    case PixelFormat::AI88:
        return convertPixels<From, PixelFormat::AI88>;
    case PixelFormat::RGB565:
        return convertPixels<From, PixelFormat::RGB565>;
    case PixelFormat::RGBA4444:
        return convertPixels<From, PixelFormat::RGBA4444>;
    case PixelFormat::RGB5A1:
        return convertPixels<From, PixelFormat::RGB5A1>;
    default:
        return nullptr;
    }
}

// Every source has all eight targets instantiated, identity pairs included; conversionExists, not
// this switch, decides which pairs are used.
PixelConverter converter(PixelFormat from, PixelFormat to) {
    switch (from) {
    case PixelFormat::I8:
        return converterFrom<PixelFormat::I8>(to);
    case PixelFormat::AI88:
        return converterFrom<PixelFormat::AI88>(to);
    case PixelFormat::RGB888:
        return converterFrom<PixelFormat::RGB888>(to);
    case PixelFormat::RGBA8888:
        return converterFrom<PixelFormat::RGBA8888>(to);
    default:
        return nullptr;
    }
}

// These are the pairs convertDataToFormat carries out; any other target leaves the data in its
// source format. Identity pairs are absent because that method returns early when the formats
// match.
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

// Whether this GL can take textures of the format.
bool gpuTakesFormat(PixelFormat format) {
    // Compressed and BGRA formats depend on what Configuration reports for this GL; every other
    // format is taken as uploadable.
    const Configuration* config = Configuration::getInstance();
    switch (format) {
    case PixelFormat::BGRA8888:
        return config->supportsBGRA8888();
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return config->supportsPVRTC();
    case PixelFormat::ETC:
        return config->supportsETC();
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
        return config->supportsS3TC();
    case PixelFormat::ATC_RGB:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return config->supportsATITC();
    default:
        return true;
    }
}

// GL reads rows padded to the unpack alignment; the largest alignment that
// divides a row leaves no padding.
int unpackAlignment(int64_t rowBytes) {
    // Width 30 in RGB888 makes 90-byte rows, which divide by neither 8 nor 4, so the alignment is
    // 2.
    if (rowBytes % 8 == 0) return 8;
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

// Every level given with pixels must hold what GL will read from it; null
// pixels only ask GL for storage (not allowed for compressed levels).
bool levelsHoldTheirPixels(const MipmapInfo* mipmaps, int count, const Texture2D::PixelFormatInfo& info,
                           int width, int height) {
    // Sizes halve per level, never below 1, in step with the upload loop in initWithMipmaps. Tight
    // rows suffice because initWithMipmaps sets an unpack alignment that adds no padding. The
    // 64-bit product keeps 16384 x 16384 at 32 bits from overflowing. A 64 x 32 RGB565 level needs
    // 64 * 32 * 16 / 8 = 4096 bytes. Compressed levels are only checked for non-empty data; GL
    // reports a size that does not fit.
    for (int i = 0; i < count; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info.compressed) {
            if (!level.address || level.len <= 0) return false;
        } else if (level.address) {
            const int64_t bytes = static_cast<int64_t>(width) * height * info.bpp / 8;
            if (level.len < bytes) return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return true;
}

// Errors left by earlier GL calls must not be taken for our own. Bounded: a
// lost context may keep reporting.
void discardGLErrors() {
    // Each glGetError call returns and clears one recorded flag, so several can be pending at
    // once.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

// Shared by all textures. It is bumped once per initWithMipmaps that passes validation, even when
// the upload then fails.
uint32_t Texture2D::nameChanges_ = 0;

Texture2D::Texture2D() = default;

// Name 0 means no GL texture was made, so nothing is deleted.
Texture2D::~Texture2D() {
    safeRelease(program_);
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

// Only textures made afterwards see the new format; existing ones keep theirs.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    defaultAlphaPixelFormat = format;
}

PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return defaultAlphaPixelFormat;
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(pixelFormat_);
}

// *outData and *outDataLen are set to the input before any check, so a caller can compare *outData
// with data to learn whether it must delete[] a new buffer. The return value is the format the
// output is in: the target on success, otherwise originFormat.
PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    if (format == originFormat || format == PixelFormat::AUTO || !data || dataLen <= 0 ||
        !conversionExists(originFormat, format)) {
        return originFormat;
    }
    const PixelConverter convert = converter(originFormat, format);
    if (!convert) return originFormat;
    const int inBytes = bytesPerPixel(originFormat);
    const int outBytes = bytesPerPixel(format);
    // Trailing bytes that make no whole pixel are dropped: 10 bytes of RGB888 give 3 pixels, which
    // become 12 bytes of RGBA8888.
    const ssize_t pixels = dataLen / inBytes;
    auto* converted = new (std::nothrow) unsigned char[static_cast<size_t>(pixels * outBytes)];
    // Without memory the pixels go up unconverted, in their own format.
    if (!converted) return originFormat;
    convert(data, converted, pixels);
    *outData = converted;
    *outDataLen = pixels * outBytes;
    return format;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh) {
    MipmapInfo level;
    // Wraps the data as a single level. GL only reads it, and dataLen is narrowed to the 32-bit
    // length of MipmapInfo.
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int32_t>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    // Every check comes before the first GL call, so a rejected call leaves the existing texture
    // and its fields untouched.
    if (!mipmaps || mipmapsNum < 1 || pixelsWide <= 0 || pixelsHigh <= 0) return false;
    const auto& table = getPixelFormatInfoMap();
    auto found = table.find(pixelFormat);
    if (found == table.end() || !gpuTakesFormat(pixelFormat)) return false;
    const PixelFormatInfo& info = found->second;
    if (!levelsHoldTheirPixels(mipmaps, mipmapsNum, info, pixelsWide, pixelsHigh)) return false;

    const bool singleUncompressed = mipmapsNum == 1 && !info.compressed;
    // A single uncompressed level gets the widest alignment its rows allow. Several levels have
    // different row sizes, so alignment 1 fits them all. The setting stays in GL after this call.
    glPixelStorei(GL_UNPACK_ALIGNMENT,
                  singleUncompressed ? unpackAlignment(static_cast<int64_t>(pixelsWide) * info.bpp / 8) : 1);

    // From here the name changes, whether or not the upload succeeds.
    ++nameChanges_;
    // The old name is deleted before a new one is made, so any failure below leaves this texture
    // with no name at all.
    if (name_) {
        GL::deleteTexture(name_);
        name_ = 0;
    }
    // Clearing older errors lets the glGetError after each level blame only that upload.
    discardGLErrors();
    glGenTextures(1, &name_);
    if (name_ == 0) {
        log("Texture2D: GL gave no texture name");
        return false;
    }
    GL::bindTexture2D(name_);

    const bool several = mipmapsNum > 1;
    GLint minFilter = antialias_ ? GL_LINEAR : GL_NEAREST;
    // A mipmap min filter is used only when several levels are given. On a single level it would
    // leave the texture incomplete in GL ES, and it would sample as black.
    if (several) minFilter = antialias_ ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialias_ ? GL_LINEAR : GL_NEAREST);
    // Clamp to edge is also the only wrap GL ES 2 allows for sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    int width = pixelsWide;
    int height = pixelsHigh;
    // A 100 x 20 base gives levels of 50 x 10, 25 x 5, 12 x 2, 6 x 1 and 3 x 1.
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, level.len,
                                   level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0,
                         info.format, info.type, level.address);
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            // A texture that failed to upload is not kept half made.
            log("Texture2D: uploading level %d (%d x %d, format %d) failed: GL error 0x%04X", i, width,
                height, static_cast<int>(pixelFormat), error);
            GL::deleteTexture(name_);
            name_ = 0;
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // The fields change only once every level is in. maxS_ and maxT_ are 1 because the texture is
    // exactly the image size. premultipliedAlpha_ is reset here; the image and text paths set it
    // after a successful upload.
    contentSize_ = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    pixelFormat_ = pixelFormat;
    maxS_ = 1.0f;
    maxT_ = 1.0f;
    premultipliedAlpha_ = false;
    hasMipmaps_ = several;
    // Every successful init assigns the position-texture program, replacing any program set
    // earlier.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::initWithImage(Image* image) {
    // Uses the process-wide default, so AUTO there keeps the image's render format.
    return initWithImage(image, defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) return false;
    // Images with a side over GL's maximum are refused before any work.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    if (image->getWidth() > maxSize || image->getHeight() > maxSize) return false;

    const PixelFormat renderFormat = image->getRenderFormat();
    // NONE, like AUTO, means no conversion.
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) format = renderFormat;
    const int width = image->getWidth();
    const int height = image->getHeight();

    // Mipmapped and compressed images go up as they are; their pixels were
    // never premultiplied here.
    if (image->getNumberOfMipmaps() > 1) {
        // The requested format is not applied to these levels; they go up in the render format.
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, width, height);
    }
    if (image->isCompressed()) {
        // GL wants the level's exact size; the image data may run on past it.
        const bool oneLevel = image->getNumberOfMipmaps() == 1 && image->getMipmaps()[0].address;
        const ssize_t length = oneLevel ? image->getMipmaps()[0].len : image->getDataLen();
        const void* data = oneLevel ? image->getMipmaps()[0].address : image->getData();
        return initWithData(data, length, renderFormat, width, height);
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    const PixelFormat uploadFormat = convertDataToFormat(image->getData(), image->getDataLen(), renderFormat,
                                                         format, &converted, &convertedLen);
    // converted either points at the image data or is a new[] buffer from convertDataToFormat.
    // Only the latter is freed, and only after the upload, since glTexImage2D copies the pixels
    // during the call.
    const bool made = initWithData(converted, convertedLen, uploadFormat, width, height);
    if (converted != image->getData()) delete[] converted;
    // Conversion does not change premultiplication, so the image's own flag carries over.
    if (made) premultipliedAlpha_ = image->hasPremultipliedAlpha();
    return made;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& fontDefinition) {
    if (!text || !*text) return false;

    uint32_t align = 0;
    // Vertical alignment sets the high nibble, and an unknown value fails. Any horizontal value
    // other than CENTER or LEFT counts as right, so TOP with LEFT gives 0x11.
    switch (fontDefinition.vertAlignment) {
    case TextVAlignment::TOP:
        align = TextDrawing::kAlignTop;
        break;
    case TextVAlignment::CENTER:
        align = TextDrawing::kAlignVCenter;
        break;
    case TextVAlignment::BOTTOM:
        align = TextDrawing::kAlignBottom;
        break;
    default:
        return false;
    }
    if (fontDefinition.alignment == TextHAlignment::CENTER) {
        align |= TextDrawing::kAlignHCenter;
    } else if (fontDefinition.alignment == TextHAlignment::LEFT) {
        align |= TextDrawing::kAlignLeft;
    } else {
        align |= TextDrawing::kAlignRight;
    }

    // The platform draws in pixels, without shadows.
    const float scale = FrameContext::current()->getContentScaleFactor();
    // A 13-point font at scale 1.5 becomes 19.5, truncated to 19 pixels. The dimensions and stroke
    // are scaled alike but keep their fractions.
    FontDefinition scaled = fontDefinition;
    scaled.fontSize = static_cast<int32_t>(static_cast<float>(fontDefinition.fontSize) * scale);
    scaled.dimensions =
        Size(fontDefinition.dimensions.width * scale, fontDefinition.dimensions.height * scale);
    scaled.stroke.strokeSize = fontDefinition.stroke.strokeSize * scale;
    scaled.shadow.shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The drawer is looked up on each call, so an install or a process-state reset takes effect on
    // the next text texture.
    TextDrawing* drawing = TextDrawing::installed();
    if (!drawing) {
        log("Texture2D: no text drawing installed, text not drawn");
        return false;
    }
    const Data pixels = drawing->getTextureDataForText(text, scaled, align, width, height, premultiplied);
    // A null Data means the drawer failed, and width and height were then not written.
    if (pixels.isNull()) return false;

    unsigned char* converted = pixels.getBytes();
    ssize_t convertedLen = pixels.getSize();
    // The text arrives as RGBA8888. It is converted only when another default alpha format is set,
    // and a converted copy is freed after upload while pixels keeps its own bytes.
    PixelFormat uploadFormat = PixelFormat::RGBA8888;
    if (defaultAlphaPixelFormat != PixelFormat::AUTO && defaultAlphaPixelFormat != PixelFormat::RGBA8888) {
        uploadFormat = convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888,
                                           defaultAlphaPixelFormat, &converted, &convertedLen);
    }
    const bool made = initWithData(converted, convertedLen, uploadFormat, width, height);
    if (converted != pixels.getBytes()) delete[] converted;
    if (made) premultipliedAlpha_ = premultiplied;
    return made;
}

// Writes into level 0 using the texture's own format and type; compressed textures cannot be
// updated. The rows of data are read at the unpack alignment that was last set, which
// initWithMipmaps may have chosen for another texture's rows. true means the call was issued; GL
// errors are not read.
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
    // The choice is recorded even before a texture exists, so the next initWithMipmaps picks it
    // up. With a texture, both filters are reset, and a mipmap min filter is kept when levels
    // exist.
    if (antialias_) return;
    antialias_ = true;
    if (!name_) return;
    GL::bindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, hasMipmaps_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters() {
    // Mirrors setAntiAliasTexParameters with nearest sampling.
    if (!antialias_) return;
    antialias_ = false;
    if (!name_) return;
    GL::bindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    hasMipmaps_ ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setGLProgram(GLProgram* program) {
    safeAssign(program_, program);
}

bool Texture2D::generateMipmap() {
    // On success the min filter switches to a mipmap filter so the generated levels are sampled.
    // On failure hasMipmaps_ and the filters stay as they were.
    if (!name_) return false;
    GL::bindTexture2D(name_);
    discardGLErrors();
    glGenerateMipmap(GL_TEXTURE_2D);
    // GL ES 2 refuses sizes that are not powers of two.
    if (glGetError() != GL_NO_ERROR) return false;
    hasMipmaps_ = true;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    antialias_ ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    return true;
}

Size Texture2D::getContentSize() const {
    // contentSize_ is in pixels and the result is in points, so 200 x 100 pixels at scale 2 gives
    // 100 x 50. The scale is read on each call, not stored at upload.
    const float scale = FrameContext::current()->getContentScaleFactor();
    return Size(contentSize_.width / scale, contentSize_.height / scale);
}

} // namespace ember
