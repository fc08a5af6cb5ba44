#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/graphics/textures/PixelFormat.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ember {

class GLProgram;
class Image;
struct FontDefinition;

// One GL texture made from a decoded image, raw pixels or a line of
// system-font text. Sizes are in pixels unless named otherwise.
class Texture2D : public Ref {
public:
    using PixelFormat = ember::PixelFormat;
    using PixelFormatInfo = ember::PixelFormatInfo;
    using PixelFormatInfoMap = ember::PixelFormatInfoMap;

    Texture2D();
    ~Texture2D() override;

    // "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>"
    virtual std::string getDescription() const;

    // Each init replaces the GL texture held before. All need a current GL
    // context and report failure by false (then the texture has no GL name):
    // no pixels, a format this GL cannot take, pixel data shorter than the
    // size needs, or a GL error while uploading. Null pixels of an
    // uncompressed format ask GL for storage only.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh);
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // In the default alpha pixel format.
    bool initWithImage(Image* image);
    // AUTO or NONE keeps the image's own format.
    bool initWithImage(Image* image, PixelFormat format);
    bool initWithString(const char* text, const FontDefinition& fontDefinition);

    // Replaces a rectangle of level 0; false without a GL texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Builds every smaller level from level 0; false without a GL texture or
    // when GL refuses (sizes that are not powers of two on GL ES 2).
    bool generateMipmap();

    // Linear (antialiased) or nearest filtering; the texture starts linear.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    bool isAntiAliased() const { return antialias_; }

    // Target format of textures made from images and text; AUTO until the
    // director sets it from its configuration.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    static const PixelFormatInfoMap& getPixelFormatInfoMap() { return pixelFormatInfoMap(); }

    // Of this texture's format; 0 for AUTO, NONE and formats without an entry.
    unsigned int getBitsPerPixelForFormat() const;
    static unsigned int getBitsPerPixelForFormat(PixelFormat format) { return bitsPerPixel(format); }

    // Converts pixels between uncompressed formats. Returns the format of
    // *outData: the target when a conversion exists, else the source, in
    // which case *outData is data itself and nothing is allocated. A new
    // buffer (new[]) is the caller's to delete[].
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

    PixelFormat getPixelFormat() const { return pixelFormat_; }
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    // GL texture name; 0 until an init succeeds.
    uint32_t getName() const { return name_; }
    // How many times an init has changed a texture's name, in this
    // process: a name read under one count holds while the count does.
    static uint32_t getNameChanges() { return nameChanges_; }
    float getMaxS() const { return maxS_; }
    void setMaxS(float maxS) { maxS_ = maxS; }
    float getMaxT() const { return maxT_; }
    void setMaxT(float maxT) { maxT_ = maxT; }
    const Size& getContentSizeInPixels() const { return contentSize_; }
    // In points: the size in pixels over the frame context's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }
    bool hasMipmaps() const { return hasMipmaps_; }

    // The program textured nodes draw with unless told otherwise;
    // "ShaderPositionTexture" after each successful init. Retained.
    GLProgram* getGLProgram() const { return program_; }
    void setGLProgram(GLProgram* program);

private:
    static uint32_t nameChanges_;

    PixelFormat pixelFormat_ = PixelFormat::AUTO;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    uint32_t name_ = 0;
    float maxS_ = 0.0f;
    float maxT_ = 0.0f;
    Size contentSize_;
    bool premultipliedAlpha_ = false;
    bool hasMipmaps_ = false;
    GLProgram* program_ = nullptr; // retained
    bool antialias_ = true;
};

} // namespace ember
