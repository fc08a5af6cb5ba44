#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"

#include <string>

namespace ember {

class Texture2D;

// A named piece of a texture: where the (possibly trimmed and rotated) image
// lies in the texture, and how it sits in the untrimmed image. Pixel values
// are texture pixels; point values are those divided by the director's
// content scale factor, taken when the frame is initialised.
class SpriteFrame : public Ref, public Clonable {
public:
    // rectInPixels keeps the unrotated image's width and height even when
    // the image lies turned by 90 degrees in the texture. Autoreleased.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    ~SpriteFrame() override;

    // Retains texture (when not null). Always succeeds.
    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);
    // The texture is loaded from the file only when asked for.
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    // A distinct frame with the same geometry, file name and texture.
    // Autoreleased.
    SpriteFrame* clone() const override;

    // The texture held, else the texture cache's texture of the file name
    // (not kept by the frame), else null.
    Texture2D* getTexture() const;
    // Retains the new texture, then releases the old one.
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return textureFilename_; }

    // Offset of the trimmed image's centre from the untrimmed image's centre.
    const Vec2& getOffset() const { return offset_; }
    const Vec2& getOffsetInPixels() const { return offsetInPixels_; }
    const Size& getUntrimmedSize() const { return untrimmedSize_; }
    const Size& getUntrimmedSizeInPixels() const { return untrimmedSizeInPixels_; }
    const Rect& getRect() const { return rect_; }
    const Rect& getRectInPixels() const { return rectInPixels_; }
    bool isRotated() const { return rotated_; }

protected:
    SpriteFrame() = default;

    // Stores the geometry in pixels and in points.
    void setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                     const Size& untrimmedSizeInPixels);

    Vec2 offset_;
    Size untrimmedSize_;
    Rect rectInPixels_;
    bool rotated_ = false;
    Rect rect_;
    Vec2 offsetInPixels_;
    Size untrimmedSizeInPixels_;
    Texture2D* texture_ = nullptr; // retained
    std::string textureFilename_;
};

} // namespace ember
