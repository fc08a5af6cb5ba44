/*
 * Stores one sprite frame's texture rectangle, trim offset and untrimmed size twice: once in
 * texture pixels and once in points. It also holds either a retained texture or a texture file
 * name, which is looked up through the current frame context's texture cache only when the texture
 * is asked for. Both init paths go through setGeometry, which reads the content scale at call
 * time, so a frame's point values depend on when it was initialised.
 */
#include "ember/graphics/sprites/SpriteFrame.h"

#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"

#include <new>

namespace ember {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    return initAndAutorelease(new (std::nothrow) SpriteFrame(), &SpriteFrame::initWithTexture, texture,
                              rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
}

SpriteFrame::~SpriteFrame() {
    // Balances the retain taken by setTexture; a frame built from a file name alone holds null
    // here.
    safeRelease(texture_);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    // Clearing the texture makes getTexture fall through to the cache lookup by file name.
    setTexture(nullptr);
    textureFilename_ = filename;
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

void SpriteFrame::setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                              const Size& untrimmedSizeInPixels) {
    const FrameContext* frame = FrameContext::current();
    // With no current frame context the scale is 1, so points equal pixels. Example at scale 2: a
    // pixel rect of 100, 50, 64, 32 becomes 50, 25, 32, 16 in points.
    const float scale = frame ? frame->getContentScaleFactor() : 1.0f;
    rectInPixels_ = rectInPixels;
    rect_ = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale,
                 rectInPixels.size.width / scale, rectInPixels.size.height / scale);
    offsetInPixels_ = offsetInPixels;
    offset_ = Vec2(offsetInPixels.x / scale, offsetInPixels.y / scale);
    untrimmedSizeInPixels_ = untrimmedSizeInPixels;
    untrimmedSize_ = Size(untrimmedSizeInPixels.width / scale, untrimmedSizeInPixels.height / scale);
    rotated_ = rotated;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy) return nullptr;
    // Only pixel values are copied; the point values are derived again with the scale current at
    // clone time.
    copy->initWithTextureFilename(textureFilename_, rectInPixels_, rotated_, offsetInPixels_,
                                  untrimmedSizeInPixels_);
    copy->setTexture(texture_);
    copy->autorelease();
    return copy;
}

Texture2D* SpriteFrame::getTexture() const {
    if (texture_) return texture_;
    if (textureFilename_.empty()) return nullptr;
    const FrameContext* frame = FrameContext::current();
    TextureCache* cache = frame ? frame->getTextureCache() : nullptr;
    // The cache's texture is returned without being retained or stored, so each call looks the
    // file up again.
    return cache ? cache->addImage(textureFilename_) : nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    safeAssign(texture_, texture);
}

} // namespace ember
