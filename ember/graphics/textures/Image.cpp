/*
 * Decodes an image file into an Image. loadFile reads the file through FileUtils, unpackAndDecode
 * unwraps an EMZ or gzip container, and decodeData picks a decoder from the leading bytes that
 * detectFormat recognises, with TGA as the fallback. The PVR, ETC, S3TC and ATITC decoders parse
 * their headers here and lay out the mip levels. Each one either keeps the compressed bytes for a
 * GPU that Configuration says takes them, or decodes each level in software. Every decoder fills
 * the same members (data_, mipmaps_, renderFormat_, numberOfMipmaps_), and a failed decode ends in
 * reset, so the image is left empty. Failures become a one-line reason that loadFile or
 * initWithImageData logs.
 */
#include "ember/graphics/textures/Image.h"

#include "ember/foundation/base/Data.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/utils/ZipUtils.h"
#include "ember/graphics/textures/ATITCDecoder.h"
#include "ember/graphics/textures/ETC1Decoder.h"
#include "ember/graphics/textures/PVRTCDecoder.h"
#include "ember/graphics/textures/S3TCDecoder.h"
#include "ember/graphics/textures/TGALoader.h"
#include "ember/graphics/textures/TexelBits.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace ember {

namespace {

using texel::readLE32;

// Read by decoders on the texture cache's loader thread.
std::atomic<bool> pvrImagesHavePremultipliedAlpha{false};

// A PVR header takes 52 bytes in both versions. In version 2 the "PVR!" tag lies at offset 44,
// inside these bytes.
constexpr ssize_t kPVRHeaderSize = 52;
// The first 32 bits of a version 3 file, read little-endian, must equal this value.
constexpr uint32_t kPVRv3Version = 0x03525650;
constexpr ssize_t kPKMHeaderSize = 16;
constexpr ssize_t kDDSHeaderSize = 128;
constexpr ssize_t kKTXHeaderSize = 64;

// Big-endian, as PKM headers store their fields: bytes 0x01 0x02 give 0x0102, which is 258.
uint16_t readBE16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The low word comes first. Used for the 64-bit pixel format field of PVR version 3 headers.
uint64_t readLE64(const unsigned char* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// 64 gives true, 96 gives false, and 0 gives false because of the explicit check.
bool isPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Takes 64-bit values so that 32-bit header fields are checked before they are narrowed to int.
// Zero is refused in either direction.
bool dimensionsAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= Image::MAX_DIMENSION && height <= Image::MAX_DIMENSION;
}

// Checks the magic, a zero format field, and that each encoded size is at least the real size and
// less than 4 above it. For example, width 30 passes with an encoded width of 32 and fails with
// 36.
bool isValidPKMHeader(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPKMHeaderSize || std::memcmp(data, "PKM 10", 6) != 0) return false;
    const uint16_t format = readBE16(data + 6);
    const uint16_t encodedWidth = readBE16(data + 8);
    const uint16_t encodedHeight = readBE16(data + 10);
    const uint16_t width = readBE16(data + 12);
    const uint16_t height = readBE16(data + 14);
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

// The four PVRTC variants: 2 or 4 bits per pixel, each with or without alpha.
bool isPVRTC(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

bool isPVRTC2(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A;
}

// A format missing from pixelFormatInfoMap cannot be described to the renderer, so the PVR
// decoders refuse it.
bool hasTableEntry(PixelFormat format) {
    return pixelFormatInfoMap().count(format) != 0;
}

// Maps the low byte of the version 2 pixel-type field to a pixel format. Any value not listed
// gives NONE, which the caller rejects.
PixelFormat pvrV2Format(uint32_t pixelType) {
    switch (pixelType) {
    case 0x10:
        return PixelFormat::RGBA4444;
    case 0x11:
        return PixelFormat::RGB5A1;
    case 0x12:
        return PixelFormat::RGBA8888;
    case 0x13:
        return PixelFormat::RGB565;
    case 0x15:
        return PixelFormat::RGB888;
    case 0x16:
        return PixelFormat::I8;
    case 0x17:
        return PixelFormat::AI88;
    case 0x18:
        return PixelFormat::PVRTC2A;
    case 0x19:
        return PixelFormat::PVRTC4A;
    case 0x1A:
        return PixelFormat::BGRA8888;
    case 0x1B:
        return PixelFormat::A8;
    default:
        return PixelFormat::NONE;
    }
}

// Maps the 64-bit version 3 pixel format field. The small values name compressed formats and the
// wide ones name uncompressed layouts. Anything not listed gives NONE, which the caller rejects.
PixelFormat pvrV3Format(uint64_t pixelFormat) {
    switch (pixelFormat) {
    case 0:
        return PixelFormat::PVRTC2;
    case 1:
        return PixelFormat::PVRTC2A;
    case 2:
        return PixelFormat::PVRTC4;
    case 3:
        return PixelFormat::PVRTC4A;
    case 6:
        return PixelFormat::ETC;
    case 0x0808080861726762ull:
        return PixelFormat::BGRA8888;
    case 0x0808080861626772ull:
        return PixelFormat::RGBA8888;
    case 0x0404040461626772ull:
        return PixelFormat::RGBA4444;
    case 0x0105050561626772ull:
        return PixelFormat::RGB5A1;
    case 0x0005060500626772ull:
        return PixelFormat::RGB565;
    case 0x0008080800626772ull:
        return PixelFormat::RGB888;
    case 0x0000000800000061ull:
        return PixelFormat::A8;
    case 0x000000080000006Cull:
        return PixelFormat::I8;
    case 0x000008080000616Cull:
        return PixelFormat::AI88;
    default:
        return PixelFormat::NONE;
    }
}

// Where one compressed level lies in the file and its size in pixels.
struct LevelSpan {
    // Offset from levelsStart, already past any per-level framing bytes.
    uint64_t offset;
    uint64_t length;
    int width;
    int height;
};

// The image's level storage, as storeCompressedLevels fills it.
struct LevelStore {
    // These are references into the Image's own members, so that this free function can fill a
    // private state.
    unsigned char*& data;
    ssize_t& dataLen;
    PixelFormat& renderFormat;
    // Points to the image's MIPMAP_MAX array, and at least `levels` entries are written.
    MipmapInfo* mipmaps;
    int& count;
};

using LevelDecoder =
    std::function<bool(const unsigned char* in, size_t length, int width, int height, unsigned char* rgba)>;

// Block-compressed levels: copied as they are for a GPU that takes the format,
// else decoded one after another into a single RGBA8888 block.
bool storeCompressedLevels(LevelStore store, const unsigned char* levelsStart, uint64_t available,
                           const LevelSpan* spans, int levels, bool gpuTakesFormat, PixelFormat gpuFormat,
                           const LevelDecoder& decodeLevel) {
    // GPU path: all of `available` is copied as one block, including any bytes after the last
    // level, and each level points into that copy at its span offset. unpacked_ stays false, so
    // reset frees only data_.
    if (gpuTakesFormat) {
        store.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(available)));
        if (!store.data) return false;
        std::memcpy(store.data, levelsStart, static_cast<size_t>(available));
        store.dataLen = static_cast<ssize_t>(available);
        store.renderFormat = gpuFormat;
        for (int i = 0; i < levels; ++i) {
            store.mipmaps[i] = {store.data + spans[i].offset, static_cast<int32_t>(spans[i].length)};
        }
        store.count = levels;
        return true;
    }

    // Software path: one block sized for every level at 4 bytes per pixel. For 8 x 8 with two
    // levels that is 256 + 64 = 320 bytes. The levels point into it one after another, so reset
    // again frees only data_.
    uint64_t total = 0;
    for (int i = 0; i < levels; ++i)
        total += static_cast<uint64_t>(spans[i].width) * spans[i].height * 4;
    store.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total)));
    if (!store.data) return false;
    store.dataLen = static_cast<ssize_t>(total);
    store.renderFormat = PixelFormat::RGBA8888;
    uint64_t out = 0;
    for (int i = 0; i < levels; ++i) {
        const uint64_t bytes = static_cast<uint64_t>(spans[i].width) * spans[i].height * 4;
        // On a decode failure the block stays in data_ and count is left unset. The caller's reset
        // frees the block.
        if (!decodeLevel(levelsStart + spans[i].offset, static_cast<size_t>(spans[i].length), spans[i].width,
                         spans[i].height, store.data + out)) {
            return false;
        }
        store.mipmaps[i] = {store.data + out, static_cast<int32_t>(bytes)};
        out += bytes;
    }
    store.count = levels;
    return true;
}

// Halves for the next mip level and never goes below 1: 5 gives 2, and 1 gives 1.
int halve(int v) {
    return v > 1 ? v / 2 : 1;
}

// Why a decoder refused: without a known signature every file goes to the TGA
// reader, so a refusal there means the format is not known.
bool failed(Image::Format format, const char** reason) {
    // Always returns false, so that it can end a `decode || failed(...)` expression while it sets
    // *reason.
    switch (format) {
    case Image::Format::PNG:
        *reason = "corrupt, truncated or too large PNG";
        break;
    case Image::Format::JPG:
        *reason = "corrupt, truncated or too large JPEG";
        break;
    case Image::Format::TIFF:
        *reason = "corrupt, truncated or too large TIFF";
        break;
    case Image::Format::WEBP:
        *reason = "corrupt, truncated or too large WebP";
        break;
    case Image::Format::PVR:
        *reason = "corrupt, truncated, too large or unsupported PVR";
        break;
    case Image::Format::ETC:
        *reason = "corrupt, truncated or too large ETC";
        break;
    case Image::Format::S3TC:
        *reason = "corrupt, truncated or too large S3TC";
        break;
    case Image::Format::ATITC:
        *reason = "corrupt, truncated or too large ATITC";
        break;
    default:
        *reason = "unknown format (or a corrupt TGA)";
        break;
    }
    return false;
}

} // namespace

// Member initialisers give the empty state that reset also restores.
Image::Image() = default;

Image::~Image() {
    // Frees whatever pixels and levels the image owns, by the same rules as reset.
    reset();
}

void Image::reset() {
    // Unpacked levels are separate blocks, and data_ then aliases level 0. Freeing data_ as well
    // would free that block twice.
    if (unpacked_) {
        for (int i = 0; i < numberOfMipmaps_; ++i)
            std::free(mipmaps_[i].address);
    } else {
        // Otherwise data_ is the only owned block, and every level points into it.
        std::free(data_);
    }
    data_ = nullptr;
    dataLen_ = 0;
    width_ = 0;
    height_ = 0;
    unpacked_ = false;
    fileType_ = Format::UNKNOWN;
    renderFormat_ = PixelFormat::NONE;
    for (auto& level : mipmaps_)
        level = MipmapInfo();
    numberOfMipmaps_ = 0;
    // The default is true; decoders that know their alpha is straight set it to false.
    premultipliedAlpha_ = true;
}

bool Image::initWithImageFile(const std::string& path) {
    // The name the caller asked for is resolved through the shared FileUtils instance. The name is
    // kept for the log line.
    FileUtils* files = FileUtils::getInstance();
    return loadFile(path, files->fullPathForFilename(path), files);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath, FileUtils* files) {
    // There is no lookup and no shared instance here: the given path serves both as name and as
    // path, and reads go through the caller's files.
    return loadFile(fullPath, fullPath, files);
}

// The one place a failed image file is reported: callers up the chain (the
// texture cache, sprites, sheets) stay silent about it.
bool Image::loadFile(const std::string& name, const std::string& fullPath, FileUtils* files) {
    // Set before any check. reset keeps it, so a failed image still tells which path was tried.
    filePath_ = fullPath;
    if (fullPath.empty() || !files || !files->isFileExist(fullPath)) {
        reset();
        log("Image: cannot load %s: not found", name.c_str());
        return false;
    }
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        reset();
        log("Image: cannot load %s: empty or unreadable", name.c_str());
        return false;
    }
    // unpackAndDecode overwrites this on every failure path.
    const char* reason = "";
    if (unpackAndDecode(data.getBytes(), data.getSize(), &reason)) return true;
    log("Image: cannot load %s: %s", name.c_str(), reason);
    return false;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    const char* reason = "";
    if (unpackAndDecode(data, dataLen, &reason)) return true;
    log("Image: cannot decode %ld bytes of image data: %s", static_cast<long>(dataLen), reason);
    return false;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen, const char** reason) {
    const char* why = "";
    const bool decoded = unpackAndDecode(data, dataLen, &why);
    // reason may be null, for a caller that only wants the result.
    if (reason) *reason = why;
    return decoded;
}

bool Image::unpackAndDecode(const unsigned char* data, ssize_t dataLen, const char** reason) {
    // Clears any earlier image first, so a failure never leaves old pixels behind.
    reset();
    *reason = "no data";
    if (!data || dataLen <= 0) return false;

    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    if (ZipUtils::isEMZBuffer(data, dataLen)) {
        // A scrambled container is descrambled in place; work on a copy so
        // the caller's bytes (possibly read-only) stay as they were.
        auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dataLen)));
        *reason = "out of memory";
        if (!copy) return false;
        std::memcpy(copy, data, static_cast<size_t>(dataLen));
        // The result is judged below: a null buffer or a non-positive length both count as a
        // failed unwrap.
        unpackedLen = ZipUtils::inflateEMZBuffer(copy, dataLen, &unpacked);
        std::free(copy);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        // Inflating only reads its input.
        unpackedLen = ZipUtils::inflateMemory(const_cast<unsigned char*>(data), dataLen, &unpacked);
    } else {
        // decodeData resets fileType_ when it fails, so the format is detected again to choose the
        // reason.
        return decodeData(data, dataLen) || failed(detectFormat(data, dataLen), reason);
    }
    // Frees a partial output before failing, so nothing from a failed inflate is leaked.
    if (!unpacked || unpackedLen <= 0) {
        std::free(unpacked);
        *reason = "corrupt, truncated or too large compressed container";
        return false;
    }
    const bool decoded =
        decodeData(unpacked, unpackedLen) || failed(detectFormat(unpacked, unpackedLen), reason);
    // The unwrapped bytes are freed once decoding is done, so nothing the image keeps may point
    // into them.
    std::free(unpacked);
    return decoded;
}

bool Image::decodeData(const unsigned char* data, ssize_t dataLen) {
    bool decoded = false;
    // The format is stored before decoding. initWithPVRData depends on this when it restores
    // fileType_ after its own reset.
    fileType_ = detectFormat(data, dataLen);
    switch (fileType_) {
    case Format::PNG:
        decoded = initWithPngData(data, dataLen);
        break;
    case Format::JPG:
        decoded = initWithJpgData(data, dataLen);
        break;
    case Format::TIFF:
        decoded = initWithTiffData(data, dataLen);
        break;
    case Format::WEBP:
        decoded = initWithWebpData(data, dataLen);
        break;
    case Format::PVR:
        decoded = initWithPVRData(data, dataLen);
        break;
    case Format::ETC:
        decoded = initWithETCData(data, dataLen);
        break;
    case Format::S3TC:
        decoded = initWithS3TCData(data, dataLen);
        break;
    case Format::ATITC:
        decoded = initWithATITCData(data, dataLen);
        break;
    default:
        // UNKNOWN goes to the TGA reader, because TGA has no signature that detectFormat could
        // check.
        decoded = initWithTGAData(data, dataLen);
        break;
    }
    if (!decoded) {
        // A decoder can fail after it has allocated data_ or level blocks, and reset frees them
        // and empties the image.
        reset();
        return false;
    }
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool premultiplied) {
    // Unused, because the pixels are always taken as 4 bytes each.
    static_cast<void>(bitsPerComponent);
    if (!data || width <= 0 || height <= 0) return false;
    // For example, width 2 and height 3 need 24 bytes. The product is taken in 64 bits so that
    // large sizes cannot wrap.
    const auto bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Callers pass their own buffers; one shorter than the size claims would
    // be read past its end.
    if (dataLen < 0 || static_cast<uint64_t>(dataLen) < bytes) return false;
    // The copy is made before reset. A failed check or allocation therefore leaves the previous
    // image untouched.
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes));
    if (!copy) return false;
    std::memcpy(copy, data, bytes);
    reset();
    data_ = copy;
    dataLen_ = static_cast<ssize_t>(bytes);
    width_ = width;
    height_ = height;
    renderFormat_ = PixelFormat::RGBA8888;
    premultipliedAlpha_ = premultiplied;
    return true;
}

bool Image::isCompressed() const {
    const auto& table = pixelFormatInfoMap();
    // Formats without a table entry count as not compressed.
    auto it = table.find(renderFormat_);
    return it != table.end() && it->second.compressed;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    // Atomic because the PVR version 2 decoder reads it on the texture cache's loader thread while
    // the director may set it.
    pvrImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::getPVRImagesHavePremultipliedAlpha() {
    return pvrImagesHavePremultipliedAlpha;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    // The order of the checks below matters: the first match wins, and each check first makes sure
    // the data is long enough for the bytes it reads.
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || dataLen <= 0) return Format::UNKNOWN;
    if (dataLen >= 9 && std::memcmp(data, kPngSignature, 8) == 0) return Format::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    if (dataLen >= 5 &&
        (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0)) {
        return Format::TIFF;
    }
    if (dataLen >= 13 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return Format::WEBP;
    }
    // Version 2 is recognised by its tag at offset 44 and version 3 by its first word. Both need a
    // full 52-byte header.
    if (dataLen >= kPVRHeaderSize &&
        (std::memcmp(data + 44, "PVR!", 4) == 0 || readLE32(data) == kPVRv3Version)) {
        return Format::PVR;
    }
    if (isValidPKMHeader(data, dataLen)) return Format::ETC;
    if (dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0) return Format::S3TC;
    // The tag starts at the second byte.
    if (dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0) return Format::ATITC;
    return Format::UNKNOWN;
}

PixelFormat Image::getDevicePixelFormat(PixelFormat format) {
    const Configuration* config = Configuration::getInstance();
    // ETC falls back to RGB888 and PVRTC to RGBA8888 when the GPU lacks them. The decoders compare
    // this result with the file format to decide whether to decode in software.
    if (format == PixelFormat::ETC) return config->supportsETC() ? format : PixelFormat::RGB888;
    if (isPVRTC(format)) return config->supportsPVRTC() ? format : PixelFormat::RGBA8888;
    return format;
}

void Image::premultipliedAlpha() {
    // Assumes data_ is RGBA8888, with width_ x height_ x 4 bytes.
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    for (size_t i = 0; i < pixels; ++i) {
        unsigned char* p = data_ + i * 4;
        // Multiplying by a + 1 and shifting by 8 keeps full alpha exact. With a = 255, c * 256 >>
        // 8 gives c, and with a = 0 every channel becomes 0. For example, c = 200 with a = 127
        // gives 200 * 128 >> 8 = 100.
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    premultipliedAlpha_ = true;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    if (initWithPVRv2Data(data, dataLen)) return true;
    // A failed version 2 attempt may have allocated data_, and its reset also clears the fileType_
    // that decodeData set, so the type is put back.
    reset();
    fileType_ = Format::PVR;
    return initWithPVRv3Data(data, dataLen);
}

// data_ holds the bytes after the header (and metadata). Levels are cut from
// the first usableLength of them until it is used up or maxLevels are cut; a
// level it cannot hold whole means the file is cut short, and fails. PVRTC the
// GPU cannot take, and ETC, are decoded into blocks of their own (the image is
// then unpacked and the compressed copy freed).
bool Image::cutPVRLevels(PixelFormat fileFormat, uint64_t usableLength, int maxLevels) {
    // Software decoding happens only when getDevicePixelFormat swapped the format, that is, when
    // the GPU lacks PVRTC or ETC.
    const bool pvrtc = isPVRTC(fileFormat);
    const bool decodePvrtc = pvrtc && renderFormat_ != fileFormat;
    const bool decodeEtc = fileFormat == PixelFormat::ETC && renderFormat_ != fileFormat;
    const unsigned int fileBpp = bitsPerPixel(fileFormat);

    // Decoded blocks are collected apart from mipmaps_ and copied in only when every level
    // succeeds. On failure, mipmaps_ never holds a block that was already freed.
    MipmapInfo decoded[MIPMAP_MAX];
    int levels = 0;
    uint64_t offset = 0;
    int w = width_;
    int h = height_;
    bool ok = true;
    // Version 2 callers cap the walk with the header's data length, and version 3 callers cap it
    // with the header's level count.
    while (offset < usableLength && levels < maxLevels && levels < MIPMAP_MAX) {
        uint64_t length = 0;
        if (pvrtc) {
            length = pvrtcLevelSize(w, h, isPVRTC2(fileFormat));
        } else if (fileFormat == PixelFormat::ETC) {
            length = etc1LevelSize(w, h);
        } else {
            // For example, 8 x 8 with fileBpp 32 is 256 bytes, followed by 64, 16 and 4 for the
            // smaller levels. A data length of 340 therefore gives exactly four levels.
            length = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * fileBpp / 8;
        }
        // The subtraction cannot wrap, because the loop only runs while offset < usableLength.
        if (length == 0 || usableLength - offset < length) {
            ok = false;
            break;
        }
        const unsigned char* src = data_ + offset;
        MipmapInfo& level = mipmaps_[levels];
        if (decodePvrtc || decodeEtc) {
            // Decoded PVRTC is RGBA8888 (4 bytes per pixel) and decoded ETC is RGB888 (3 bytes per
            // pixel), matching what getDevicePixelFormat chose.
            const size_t pixelSize = decodePvrtc ? 4 : 3;
            const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * pixelSize;
            auto* block = static_cast<unsigned char*>(std::malloc(bytes));
            const bool done =
                block && (decodePvrtc ? decodePVRTC(src, length, w, h, isPVRTC2(fileFormat), block)
                                      : decodeETC1(src, length, block, w, h, 3, w * 3));
            if (!done) {
                std::free(block);
                ok = false;
                break;
            }
            decoded[levels] = {block, static_cast<int32_t>(bytes)};
        } else {
            level.address = data_ + offset;
            level.len = static_cast<int32_t>(length);
        }
        ++levels;
        offset += length;
        w = halve(w);
        h = halve(h);
    }
    if (!ok || levels == 0) {
        // data_ is not freed here. The caller's reset frees it.
        for (int i = 0; i < levels; ++i) {
            if (decodePvrtc || decodeEtc) std::free(decoded[i].address);
            mipmaps_[i] = MipmapInfo();
        }
        return false;
    }
    numberOfMipmaps_ = levels;
    if (decodePvrtc || decodeEtc) {
        // The compressed copy is no longer needed once every level has its own block.
        std::free(data_);
        for (int i = 0; i < levels; ++i)
            mipmaps_[i] = decoded[i];
        unpacked_ = true;
        // data_ now aliases level 0, and unpacked_ tells reset to free the level blocks rather
        // than data_.
        data_ = mipmaps_[0].address;
        dataLen_ = mipmaps_[0].len;
    }
    return true;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    // Version 2 headers carry no premultiplied flag, so the global setting decides.
    premultipliedAlpha_ = pvrImagesHavePremultipliedAlpha;
    const Configuration* config = Configuration::getInstance();
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only the low byte selects the pixel type.
    const uint32_t pixelType = readLE32(data + 16) & 0xFF;
    const uint32_t headerDataLength = readLE32(data + 20);
    // Without NPOT support, both sides must be powers of two, for example 256 x 64.
    if (!config->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return false;
    if (!dimensionsAllowed(width, height)) return false;

    const PixelFormat fileFormat = pvrV2Format(pixelType);
    if (fileFormat == PixelFormat::NONE) return false;
    if (fileFormat == PixelFormat::BGRA8888 && !config->supportsBGRA8888()) return false;
    const PixelFormat format = getDevicePixelFormat(fileFormat);
    if (!hasTableEntry(format)) return false;

    // A data length beyond the file means the file was cut short.
    const size_t length = static_cast<size_t>(dataLen - kPVRHeaderSize);
    // The header's data length covers the level bytes. A length of 0 would cut no levels at all.
    if (length == 0 || headerDataLength > length) return false;
    data_ = static_cast<unsigned char*>(std::malloc(length));
    if (!data_) return false;
    std::memcpy(data_, data + kPVRHeaderSize, length);
    dataLen_ = static_cast<ssize_t>(length);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    renderFormat_ = format;
    // Only the first headerDataLength bytes are cut into levels, and any bytes after them are
    // ignored.
    return cutPVRLevels(fileFormat, headerDataLength, MIPMAP_MAX);
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || readLE32(data) != kPVRv3Version) return false;
    const Configuration* config = Configuration::getInstance();
    const uint32_t flags = readLE32(data + 4);
    const uint64_t pixelFormat = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmapCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);

    // The S3TC numbers (7, 9, 11) are known but have no texture format, so
    // they fail with every other unknown number.
    const PixelFormat fileFormat = pvrV3Format(pixelFormat);
    if (fileFormat == PixelFormat::NONE) return false;
    if (fileFormat == PixelFormat::BGRA8888 && !config->supportsBGRA8888()) return false;
    const PixelFormat format = getDevicePixelFormat(fileFormat);
    if (!hasTableEntry(format)) return false;
    if (!dimensionsAllowed(width, height)) return false;
    if (mipmapCount == 0 || mipmapCount > MIPMAP_MAX) return false;
    // The metadata is skipped. The sum is taken in 64 bits so that a large length cannot wrap past
    // the size check.
    const uint64_t pixelsOffset = static_cast<uint64_t>(kPVRHeaderSize) + metadataLength;
    // At least one pixel byte must follow the metadata.
    if (pixelsOffset >= static_cast<uint64_t>(dataLen)) return false;

    // Only the flag says the colours were premultiplied; without it they are
    // straight, whether they go to the GPU or through the software decoder.
    premultipliedAlpha_ = (flags & 2) != 0;
    // Everything after the metadata is copied, and the walk stops at mipmapCount levels.
    const size_t length = static_cast<size_t>(static_cast<uint64_t>(dataLen) - pixelsOffset);
    data_ = static_cast<unsigned char*>(std::malloc(length));
    if (!data_) return false;
    std::memcpy(data_, data + pixelsOffset, length);
    dataLen_ = static_cast<ssize_t>(length);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    renderFormat_ = format;
    // Every level the header counts must be there.
    return cutPVRLevels(fileFormat, length, static_cast<int>(mipmapCount)) &&
           numberOfMipmaps_ == static_cast<int>(mipmapCount);
}

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (!isValidPKMHeader(data, dataLen)) return false;
    // The real width and height are used, not the encoded sizes.
    const int width = readBE16(data + 12);
    const int height = readBE16(data + 14);
    if (!dimensionsAllowed(width, height)) return false;
    const size_t blocksLength = static_cast<size_t>(dataLen - kPKMHeaderSize);
    // The blocks for the full image must be present before anything is allocated.
    if (blocksLength < etc1LevelSize(width, height)) return false;

    const size_t length = static_cast<size_t>(width) * 3 * static_cast<size_t>(height);
    data_ = static_cast<unsigned char*>(std::malloc(length));
    if (!data_) return false;
    // This path always decodes to RGB888, whatever the GPU supports, and keeps only one level. On
    // failure, data_ stays allocated until the caller's reset.
    if (!decodeETC1(data + kPKMHeaderSize, blocksLength, data_, width, height, 3, width * 3)) return false;
    dataLen_ = static_cast<ssize_t>(length);
    width_ = width;
    height_ = height;
    renderFormat_ = PixelFormat::RGB888;
    return true;
}

namespace {

// Lays out the levels of a block-compressed file: mipmapCount of them (at
// least 1), or fewer when a 1 x 1 level comes first. Each level is `framing`
// bytes plus its blocks. Returns the number of levels, or 0 when the data
// cannot hold them all (a file cut short).
template <typename SizeOf>
int layOutLevels(int width, int height, uint32_t mipmapCount, uint64_t available, uint64_t framing,
                 SizeOf sizeOf, LevelSpan spans[Image::MIPMAP_MAX]) {
    // A count of 0 is taken as one level.
    const uint32_t count = mipmapCount == 0 ? 1 : mipmapCount;
    int levels = 0;
    uint64_t offset = 0;
    int w = width;
    int h = height;
    while (static_cast<uint32_t>(levels) < count && levels < Image::MIPMAP_MAX) {
        const uint64_t length = sizeOf(w, h);
        // Each check is written so that it cannot wrap, because offset never passes `available`.
        // The framing check is made first, so that the second subtraction stays non-negative.
        if (available - offset < framing || available - offset - framing < length) return 0;
        spans[levels] = {offset + framing, length, w, h};
        ++levels;
        offset += framing + length;
        // For example, 4 x 1 with a count of 5 gives 4 x 1, 2 x 1 and 1 x 1, and then stops at 3
        // levels.
        if (w < 2 && h < 2) break;
        w = halve(w);
        h = halve(h);
    }
    return levels;
}

} // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    // The DDS header is 128 bytes, and its fields are read at fixed offsets within it.
    if (dataLen < kDDSHeaderSize) return false;
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t mipmapCount = readLE32(data + 28);
    S3TCFormat format;
    PixelFormat gpuFormat;
    // The four-character code selects the block format. Any code other than these three fails.
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        format = S3TCFormat::DXT1;
        gpuFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        format = S3TCFormat::DXT3;
        gpuFormat = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        format = S3TCFormat::DXT5;
        gpuFormat = PixelFormat::S3TC_DXT5;
    } else {
        return false;
    }
    if (!dimensionsAllowed(width, height)) return false;

    const unsigned char* pixels = data + kDDSHeaderSize;
    // Cannot be negative, because dataLen is at least the header size here.
    const uint64_t available = static_cast<uint64_t>(dataLen - kDDSHeaderSize);
    LevelSpan spans[MIPMAP_MAX];
    const int levels = layOutLevels(
        static_cast<int>(width), static_cast<int>(height), mipmapCount, available, 0,
        [format](int w, int h) { return s3tcLevelSize(format, w, h); }, spans);
    // 0 means the file is too short for the levels its header counts.
    if (levels == 0) return false;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // DXT1, DXT3 and DXT5 carry straight alpha, and so do their decoded pixels.
    premultipliedAlpha_ = false;

    // Binds the image's own members, so the shared helper fills this image.
    LevelStore store{data_, dataLen_, renderFormat_, mipmaps_, numberOfMipmaps_};
    return storeCompressedLevels(
        store, pixels, available, spans, levels, Configuration::getInstance()->supportsS3TC(), gpuFormat,
        [format](const unsigned char* in, size_t length, int w, int h, unsigned char* out) {
            return decodeS3TC(in, length, w, h, format, out);
        });
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kKTXHeaderSize) return false;
    // The header fields are read at fixed offsets within the 64-byte header.
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t mipmapCount = readLE32(data + 56);
    const uint32_t keyValueLength = readLE32(data + 60);
    // Header, key-value data and the first level's size word, in 64 bits so a
    // hostile length cannot wrap.
    const uint64_t levelsOffset = static_cast<uint64_t>(kKTXHeaderSize) + keyValueLength;
    if (static_cast<uint64_t>(dataLen) < levelsOffset + 4) return false;

    ATITCFormat format;
    PixelFormat gpuFormat;
    // Any internal format not listed is refused.
    switch (internalFormat) {
    case 0x8C92:
        format = ATITCFormat::RGB;
        gpuFormat = PixelFormat::ATC_RGB;
        break;
    case 0x8C93:
        format = ATITCFormat::EXPLICIT_ALPHA;
        gpuFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x87EE:
        format = ATITCFormat::INTERPOLATED_ALPHA;
        gpuFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        return false;
    }
    if (!dimensionsAllowed(width, height)) return false;

    // Each level is its 4-byte size followed by the blocks.
    const unsigned char* levelsStart = data + levelsOffset;
    // Positive, because dataLen passed the check that leaves at least the first size word.
    const uint64_t available = static_cast<uint64_t>(dataLen) - levelsOffset;
    LevelSpan spans[MIPMAP_MAX];
    // A framing of 4 skips each level's size word. The level length comes from the block size
    // function, not from that word.
    const int levels = layOutLevels(
        static_cast<int>(width), static_cast<int>(height), mipmapCount, available, 4,
        [format](int w, int h) { return atitcLevelSize(format, w, h); }, spans);
    if (levels == 0) return false;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // ATC alpha is straight, and so is that of the decoded pixels.
    premultipliedAlpha_ = false;

    LevelStore store{data_, dataLen_, renderFormat_, mipmaps_, numberOfMipmaps_};
    return storeCompressedLevels(
        store, levelsStart, available, spans, levels, Configuration::getInstance()->supportsATITC(),
        gpuFormat, [format](const unsigned char* in, size_t length, int w, int h, unsigned char* out) {
            return decodeATITC(in, length, w, h, format, out);
        });
}

bool Image::initWithTGAData(const unsigned char* data, ssize_t dataLen) {
    // loadTGA owns the status check. On success, tga.pixels becomes data_ and is freed by reset.
    TGAImage tga = loadTGA(data, static_cast<size_t>(dataLen));
    if (tga.status != TGAStatus::OK) return false;
    PixelFormat format = PixelFormat::NONE;
    // Type 3 is taken only at 8 bits, as I8. Other types are chosen by bit depth.
    if (tga.type == 3) {
        if (tga.bitsPerPixel == 8) format = PixelFormat::I8;
    } else if (tga.bitsPerPixel == 32) {
        format = PixelFormat::RGBA8888;
    } else if (tga.bitsPerPixel == 24) {
        format = PixelFormat::RGB888;
    } else if (tga.bitsPerPixel == 16) {
        format = PixelFormat::RGB5A1;
    }
    if (format == PixelFormat::NONE) {
        std::free(tga.pixels);
        return false;
    }
    data_ = tga.pixels;
    dataLen_ = static_cast<ssize_t>(tga.pixelsLength);
    width_ = tga.width;
    height_ = tga.height;
    renderFormat_ = format;
    // Set here because decodeData stored UNKNOWN before it fell back to this reader.
    fileType_ = Format::TGA;
    premultipliedAlpha_ = false;
    return true;
}

} // namespace ember
