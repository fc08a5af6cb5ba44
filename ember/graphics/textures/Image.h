#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/graphics/textures/PixelFormat.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ember {

class FileUtils;

// The pixels of one image file in memory, or the compressed mip levels the
// GPU takes as they are. Filled once by one init, then only read; textures
// copy what they need, so images are released right after. One thread at a
// time.
class Image : public Ref {
public:
    enum class Format : int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    static constexpr int MIPMAP_MAX = 16;
    // Largest width or height a decoder accepts: no GL this runs on takes a
    // bigger texture, and it keeps hostile headers from asking for gigabytes.
    static constexpr int MAX_DIMENSION = 16384;

    Image();
    ~Image() override;

    // Looks the path up through the file service, reads the whole file and
    // decodes it. False when the file cannot be read or decoded.
    bool initWithImageFile(const std::string& path);
    // The same with a full path used as given, read through files (which the
    // caller holds for the thread: FileUtils::holdInstance); safe on the
    // texture cache's loader thread. False for null files.
    bool initWithImageFileThreadSafe(const std::string& fullPath, FileUtils* files);
    // Decodes a whole file held in memory (possibly gzip- or EMZ-wrapped).
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // The same without a log line, for a caller that reports the failure
    // itself: *reason then says why.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen, const char** reason);
    // RGBA8888 pixels, copied. False when width or height is 0 or dataLen is
    // shorter than width x height x 4.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool premultiplied = false);

    unsigned char* getData() const { return data_; }
    ssize_t getDataLen() const { return dataLen_; }
    Format getFileType() const { return fileType_; }
    PixelFormat getRenderFormat() const { return renderFormat_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getNumberOfMipmaps() const { return numberOfMipmaps_; }
    const MipmapInfo* getMipmaps() const { return mipmaps_; }
    bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }
    const std::string& getFilePath() const { return filePath_; }
    // Whether the render format is compressed; formats without a table entry
    // count as not compressed.
    bool isCompressed() const;

    // Whether PVR images carry premultiplied alpha; set by the director from
    // its configuration.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool getPVRImagesHavePremultipliedAlpha();

    // The file type told by the first bytes (after any unwrapping); UNKNOWN
    // for anything else, which is then tried as TGA.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);
    // The format a compressed format decodes to when the GPU cannot take it:
    // ETC to RGB888, PVRTC to RGBA8888; others unchanged.
    static PixelFormat getDevicePixelFormat(PixelFormat format);

protected:
    // One decoder per file type; each expects the bytes unwrapped and
    // returns false, leaving the image empty, for anything it cannot read.
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    // Version 2, and when that fails, version 3.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(const unsigned char* data, ssize_t dataLen);

    // c * (a + 1) >> 8 for each colour channel of RGBA8888 data.
    void premultipliedAlpha();

private:
    // Frees the pixels and levels and returns to the state after
    // construction (the file path is kept).
    void reset();
    bool decodeData(const unsigned char* data, ssize_t dataLen);
    // initWithImageData without its log line: on failure *reason says why.
    bool unpackAndDecode(const unsigned char* data, ssize_t dataLen, const char** reason);
    // Reads and decodes the file at fullPath (name is what the caller asked
    // for); logs one line with the name and the reason on failure.
    bool loadFile(const std::string& name, const std::string& fullPath, FileUtils* files);
    // Cuts the PVR levels that follow the header out of data_; see the .cpp.
    bool cutPVRLevels(PixelFormat fileFormat, uint64_t usableLength, int maxLevels);

    unsigned char* data_ = nullptr; // owned, from malloc
    ssize_t dataLen_ = 0;
    int width_ = 0;
    int height_ = 0;
    // The mip levels are separately allocated blocks (software-decoded
    // data, from malloc) instead of pointers into data_.
    bool unpacked_ = false;
    Format fileType_ = Format::UNKNOWN;
    PixelFormat renderFormat_ = PixelFormat::NONE;
    MipmapInfo mipmaps_[MIPMAP_MAX];
    int numberOfMipmaps_ = 0;
    bool premultipliedAlpha_ = true;
    std::string filePath_;
};

} // namespace ember
