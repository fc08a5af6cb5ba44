/*
 * Turns a texture, or a region of one, into a four-corner quad with positions, texture coordinates
 * and a tint, and draws it either alone or through a SpriteBatchNode's atlas. Setting a texture,
 * rectangle or frame rebuilds the quad's corners and texture coordinates. When the sprite draws
 * alone, they are queued through movingQuad_, and a sprite that only moved or stayed put can
 * requeue without the full node walk. movingQuadMarks_ is shared state: any change of material,
 * colour, visibility or order forbids the requeue, and any geometry change invalidates the view.
 * When batched, updateTransform writes corners already carried into the batch's space into the
 * atlas.
 */
#include "ember/graphics/sprites/Sprite.h"

#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/AnimationCache.h"
#include "ember/graphics/sprites/AnimationFrame.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/sprites/SpriteBatchNode.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "ember/graphics/textures/TextureCache.h"

#include <cstdio>
#include <new>
#include <typeinfo>
#include <utility>

namespace ember {
namespace {

float contentScaleFactor() {
    // Without a current frame context the scale is 1, so points and pixels match.
    const FrameContext* frame = FrameContext::current();
    return frame ? frame->getContentScaleFactor() : 1.0f;
}

TextureCache* textureCache() {
    // Null without a frame context; every loader here then fails or falls back to the white
    // texture.
    const FrameContext* frame = FrameContext::current();
    return frame ? frame->getTextureCache() : nullptr;
}

// The shared white texture, made once and kept by the texture cache; null
// when no texture can be made (no GL).
Texture2D* whiteTexture() {
    TextureCache* cache = textureCache();
    if (!cache) return nullptr;
    // Looked up by key first, so the texture is built only once per cache.
    if (Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY)) return texture;
    static const unsigned char pixels[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false))
        texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
    // The image is only needed to build the texture and is released whether or not addImage
    // succeeded.
    image->release();
    return texture;
}

} // namespace

Sprite* Sprite::create() {
    // With no texture, initWithTexture falls back to the white texture and a zero-size rectangle.
    return initAndAutorelease(new (std::nothrow) Sprite(), &Sprite::init);
}

Sprite* Sprite::create(const std::string& filename) {
    return initAndAutorelease(new (std::nothrow) Sprite(),
                              [&](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return initAndAutorelease(new (std::nothrow) Sprite(),
                              [&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return initAndAutorelease(new (std::nothrow) Sprite(), [&](Sprite* sprite) {
        return sprite->initWithTexture(texture, rect, rotated);
    });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    // A null frame is refused before anything is allocated.
    if (!frame) return nullptr;
    return initAndAutorelease(new (std::nothrow) Sprite(), &Sprite::initWithSpriteFrame, frame);
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
    // batchNode_ and textureAtlas_ are plain pointers here and are not released.
    safeRelease(spriteFrame_);
    safeRelease(texture_);
}

std::string Sprite::getDescription() const {
    // A batched sprite draws with the atlas's texture, so that one is reported.
    const Texture2D* texture = batchNode_ && textureAtlas_ ? textureAtlas_->getTexture() : texture_;
    char text[80];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", tag_,
                  texture ? static_cast<int>(texture->getName()) : 0);
    return text;
}

// Initialisation

bool Sprite::init() {
    // Null texture, empty rectangle: the sprite shows the white texture at size 0 by 0.
    return initWithTexture(nullptr, Rect(), false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    // The rectangle starts at the origin and covers the whole texture.
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        // Cleared first so setTexture below is not skipped by its batched check.
        batchNode_ = nullptr;
        setRecursiveDirty(false);
        setDirty(false);
        opacityModifyRGB_ = true;
        blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
        flippedX_ = flippedY_ = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        offsetPosition_ = Vec2::ZERO;
        // Reset to zero before the colours, so leftover positions and coordinates never survive a
        // re-init.
        quad_ = ColorTexQuad{};
        const Color4B white(255, 255, 255, 255);
        quad_.bottomLeft.color = quad_.bottomRight.color = quad_.topLeft.color = quad_.topRight.color = white;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // The program has just changed, so any queued quad may not be reused.
        MovingQuad::forbidRequeue(&movingQuadMarks_);
        // The texture comes before the rectangle because setTextureCoords reads its pixel size.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Unbatching clears the dirty flags and lays the corners out in node space.
        setBatchNode(nullptr);
        result = true;
    }
    // Set even when Node::init fails, so the sprite is dirty in both cases.
    setRecursiveDirty(true);
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: cannot initialise with a null sprite frame");
        return false;
    }
    // The texture and rectangle come first; setSpriteFrame then adds the frame's offset, rotation
    // and untrimmed size.
    const bool result = initWithTexture(frame->getTexture(), frame->getRect());
    // The frame is applied even when initWithTexture failed, and that failure is still returned.
    setSpriteFrame(frame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(name) : nullptr;
    if (!frame) {
        log("Sprite: no sprite frame named %s", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    // The rectangle covers the whole loaded texture.
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

// Texture and rectangle

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // If loading fails, setTexture puts in the white texture and the rectangle below is 0 by 0.
    setTexture(texture);
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    // Null is replaced by the shared white texture, and the call is ignored while batched because
    // the atlas owns the texture.
    if (!texture) texture = whiteTexture();
    // An unchanged texture is a no-op, so the queued quad stays reusable.
    if (batchNode_ || texture == texture_) return;
    safeAssign(texture_, texture);
    MovingQuad::forbidRequeue(&movingQuadMarks_);
    updateBlendFunc();
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rectRotated_ = rotated;
    // The content size is the untrimmed size; rect is only the trimmed part that has pixels.
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = unflippedOffsetPositionFromCenter_;
    if (flippedX_) relativeOffset.x = -relativeOffset.x;
    if (flippedY_) relativeOffset.y = -relativeOffset.y;
    // The trimmed part is centred in the content and then shifted by the frame offset. Example:
    // content 100 by 80, rect 60 by 40, offset (5, 0) with flippedX: x = -5 + 20 = 15 and y = 0 +
    // 20 = 20.
    offsetPosition_.x = relativeOffset.x + (contentSize_.width - rect_.size.width) / 2;
    offsetPosition_.y = relativeOffset.y + (contentSize_.height - rect_.size.height) / 2;

    // In a batch, only the dirty flag is set; updateTransform writes the corners later.
    if (batchNode_) {
        setDirty(true);
        return;
    }
    setQuadPositionsFromRect();
}

void Sprite::setVertexRect(const Rect& rect) {
    rect_ = rect;
}

void Sprite::setQuadPositionsFromRect() {
    // The corners move, so the cached view of the quad is out of date.
    MovingQuad::invalidateView(&movingQuadMarks_);
    const float x1 = offsetPosition_.x;
    const float y1 = offsetPosition_.y;
    const float x2 = x1 + rect_.size.width;
    const float y2 = y1 + rect_.size.height;
    // Node-space corners, with the bottom-left corner at the offset.
    quad_.bottomLeft.position = Vec3(x1, y1, 0);
    quad_.bottomRight.position = Vec3(x2, y1, 0);
    quad_.topLeft.position = Vec3(x1, y2, 0);
    quad_.topRight.position = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(const Rect& rect) {
    MovingQuad::forbidRequeue(&movingQuadMarks_);
    const float scale = contentScaleFactor();
    // rect is in points; the texture is measured in pixels.
    const Rect pixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                      rect.size.height * scale);
    // Batched sprites take their coordinates from the atlas texture; a batched sprite without an
    // atlas keeps its old coordinates.
    const Texture2D* texture =
        batchNode_ ? (textureAtlas_ ? textureAtlas_->getTexture() : nullptr) : texture_;
    // A texture without pixels (an empty batch texture) has no coordinates.
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
    const float width = static_cast<float>(texture->getPixelsWide());
    const float height = static_cast<float>(texture->getPixelsHigh());

    // Example, unrotated: scale 2, rect (10, 0, 32, 16), texture 128 by 64 gives left 20/128 =
    // 0.15625, right 84/128 = 0.65625, top 0 and bottom 32/64 = 0.5.
    if (rectRotated_) {
        // The image's width runs down the texture's v axis.
        const float left = pixels.origin.x / width;
        // The region lies rotated in the texture, so the horizontal span uses the height and the
        // vertical span uses the width.
        const float right = (pixels.origin.x + pixels.size.height) / width;
        float top = pixels.origin.y / height;
        float bottom = (pixels.origin.y + pixels.size.width) / height;
        float l = left, r = right;
        // Because the region is rotated, a horizontal flip swaps along v and a vertical flip swaps
        // along u.
        if (flippedX_) std::swap(top, bottom);
        if (flippedY_) std::swap(l, r);
        // Each corner gets the coordinate of the rotated texel that lands on it.
        quad_.bottomLeft.texCoord = TexCoord(l, top);
        quad_.bottomRight.texCoord = TexCoord(l, bottom);
        quad_.topLeft.texCoord = TexCoord(r, top);
        quad_.topRight.texCoord = TexCoord(r, bottom);
    } else {
        float left = pixels.origin.x / width;
        float right = (pixels.origin.x + pixels.size.width) / width;
        float top = pixels.origin.y / height;
        float bottom = (pixels.origin.y + pixels.size.height) / height;
        if (flippedX_) std::swap(left, right);
        if (flippedY_) std::swap(top, bottom);
        // Top is the smaller v, at the region's origin, so the bottom corners take bottom.
        quad_.bottomLeft.texCoord = TexCoord(left, bottom);
        quad_.bottomRight.texCoord = TexCoord(right, bottom);
        quad_.topLeft.texCoord = TexCoord(left, top);
        quad_.topRight.texCoord = TexCoord(right, top);
    }
}

// Frames

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // A missing cache or name leaves the sprite unchanged and only logs.
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(name) : nullptr;
    if (!frame) {
        log("Sprite: no sprite frame named %s", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: a null sprite frame is ignored");
        return;
    }
    // The new frame is retained only if it differs, so setting the same frame again does not
    // release it first.
    if (frame != spriteFrame_) safeAssign(spriteFrame_, frame);
    unflippedOffsetPositionFromCenter_ = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    // setTexture itself does nothing while batched.
    if (texture != texture_) setTexture(texture);
    rectRotated_ = frame->isRotated();
    // The untrimmed size becomes the content size, and the frame offset positions the trimmed
    // part.
    setTextureRect(frame->getRect(), rectRotated_, frame->getUntrimmedSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    const Texture2D* texture = frame->getTexture();
    // A missing texture counts as name 0 on both sides.
    const uint32_t frameName = texture ? texture->getName() : 0;
    const uint32_t ownName = texture_ ? texture_->getName() : 0;
    // Compares the rectangle and offset exactly as stored on the sprite, together with the
    // texture's name.
    return frame->getRect().equals(rect_) && frameName == ownName &&
           frame->getOffset().equals(unflippedOffsetPositionFromCenter_);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    const float scale = contentScaleFactor();
    // A new frame built from the current state rather than the stored spriteFrame_, with rect,
    // offset and size multiplied by the content scale.
    return SpriteFrame::create(texture_,
                               Rect(rect_.origin.x * scale, rect_.origin.y * scale, rect_.size.width * scale,
                                    rect_.size.height * scale),
                               rectRotated_, unflippedOffsetPositionFromCenter_ * scale,
                               Size(contentSize_.width * scale, contentSize_.height * scale));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = cache ? cache->getAnimation(animationName) : nullptr;
    if (!animation) {
        log("Sprite: no animation named %s", animationName.c_str());
        return;
    }
    const auto& frames = animation->getFrames();
    // Checked before at, so a bad index only logs.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: animation %s has no frame %ld", animationName.c_str(), static_cast<long>(frameIndex));
        return;
    }
    // AnimationFrame holds its picture as a Ref, so it must be a SpriteFrame to be shown.
    auto* frame = dynamic_cast<SpriteFrame*>(frames.at(frameIndex)->getSpriteFrame());
    if (!frame) {
        log("Sprite: frame %ld of animation %s is not a sprite frame", static_cast<long>(frameIndex),
            animationName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

Ref* Sprite::getDisplayedSpriteFrame() {
    // Ref-typed entry for code that knows frames only as Ref, such as AnimationFrame users.
    return getSpriteFrame();
}

void Sprite::showSpriteFrame(Ref* frame) {
    auto* spriteFrame = dynamic_cast<SpriteFrame*>(frame);
    if (!spriteFrame) {
        log("Sprite: only sprite frames can be shown");
        return;
    }
    setSpriteFrame(spriteFrame);
}

// Blending and colour

void Sprite::updateBlendFunc() {
    // The blend function is part of the queued material.
    MovingQuad::forbidRequeue(&movingQuadMarks_);
    // A premultiplied texture already has colour scaled by alpha, so the vertex colour must be
    // scaled too; otherwise straight alpha is used and colours stay as they are.
    if (texture_ && texture_->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    // Unchanged means no recolouring.
    if (opacityModifyRGB_ == modify) return;
    opacityModifyRGB_ = modify;
    updateColor();
}

void Sprite::updateColor() {
    Color4B color(displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_);
    if (opacityModifyRGB_) {
        // Example: colour (200, 100, 50) at opacity 128 gives alpha of about 0.502 and, after
        // truncation, (100, 50, 25).
        const float alpha = displayedOpacity_ / 255.0f;
        color.r = static_cast<uint8_t>(color.r * alpha);
        color.g = static_cast<uint8_t>(color.g * alpha);
        color.b = static_cast<uint8_t>(color.b * alpha);
    }
    quad_.bottomLeft.color = quad_.bottomRight.color = quad_.topLeft.color = quad_.topRight.color = color;
    MovingQuad::forbidRequeue(&movingQuadMarks_);

    if (!batchNode_) return;
    // A sprite with an atlas slot writes its quad straight into the atlas; without a slot it waits
    // to be marked dirty.
    if (atlasIndex_ != -1 && textureAtlas_) {
        textureAtlas_->updateQuad(&quad_, static_cast<ssize_t>(atlasIndex_));
    } else {
        setDirty(true);
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (flippedY_ == flippedY) return;
    flippedY_ = flippedY;
    // Reapplies the current rectangle with contentSize_ as the untrimmed size, so both the offset
    // and the texture coordinates flip.
    setTextureRect(rect_, rectRotated_, contentSize_);
}

// Placement

void Sprite::markDirtyForBatch() {
    // Already marked means the sprite and its children were marked before.
    if (recursiveDirty()) return;
    setRecursiveDirty(true);
    setDirty(true);
    // Children are marked too, because their batch-space corners depend on this sprite's
    // transform.
    if (!children_.empty()) setDirtyRecursively(true);
}

void Sprite::placementChanged() {
    markDirtyForBatch();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    // Only in a batch does the dirty flag feed updateTransform.
    if (!recursiveDirty()) markDirtyForBatch();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // The requeue path assumes a visible sprite, so any visibility change forbids it.
    MovingQuad::forbidRequeue(&movingQuadMarks_);
    markDirtyForBatch();
}

void Sprite::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // The requeue assumes global order 0, so any change forbids it.
    MovingQuad::forbidRequeue(&movingQuadMarks_);
}

void Sprite::setGLProgramState(GLProgramState* glProgramState) {
    Node::setGLProgramState(glProgramState);
    MovingQuad::forbidRequeue(&movingQuadMarks_);
}

void Sprite::setGLProgram(GLProgram* program) {
    Node::setGLProgram(program);
    MovingQuad::forbidRequeue(&movingQuadMarks_);
}

// Batch membership

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    batchNode_ = batchNode;
    MovingQuad::forbidRequeue(&movingQuadMarks_);
    if (batchNode_) {
        // Joining: the transform to the batch starts at identity and is rebuilt by
        // updateTransform.
        transformToBatch_ = Mat4::IDENTITY;
        textureAtlas_ = batchNode_->getTextureAtlas();
        return;
    }
    // Leaving: no atlas slot, flags cleared, and the corners go back to node space.
    atlasIndex_ = -1;
    textureAtlas_ = nullptr;
    setRecursiveDirty(false);
    setDirty(false);
    setQuadPositionsFromRect();
}

void Sprite::setReorderChildDirtyRecursively() {
    // A flag already set stops the walk, so repeated calls climb the tree only once.
    if (reorderChildDirty_) return;
    reorderChildDirty_ = true;
    // Climbs only through sprite parents and stops at the batch node or at the first non-sprite.
    for (Node* node = parent_; node && node != batchNode_; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::setDirtyRecursively(bool value) {
    setRecursiveDirty(value);
    setDirty(value);
    for (Node* child : children_) {
        // Sprite children are marked with true whatever value is given; other children are
        // skipped.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

// Children

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    // A refused child is not added at all.
    if (!joinBatch(child)) return;
    Node::addChild(child, localZOrder, tag);
    MovingQuad::forbidRequeue(&movingQuadMarks_);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!joinBatch(child)) return;
    Node::addChild(child, localZOrder, name);
    MovingQuad::forbidRequeue(&movingQuadMarks_);
}

bool Sprite::joinBatch(Node* child) {
    // Outside a batch every node is accepted.
    if (!batchNode_) return true;
    // Checked first so a refused child never reaches the atlas.
    if (!canAdopt(child)) return false;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite: a batched sprite takes only sprites as children");
        return false;
    }
    // The atlas gets the sprite before Node::addChild runs.
    batchNode_->appendChild(sprite);
    if (!reorderChildDirty_) setReorderChildDirtyRecursively();
    return true;
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // Only a child that really belongs to this sprite is taken out of the atlas.
    if (batchNode_ && child && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) batchNode_->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (batchNode_) {
        for (Node* child : children_) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) batchNode_->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    // Only the first reorder marks the branch and tells the batch; later ones just reorder.
    if (batchNode_ && !reorderChildDirty_) {
        setReorderChildDirtyRecursively();
        batchNode_->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren() {
    // Nothing to do unless a reorder flagged the children.
    if (!reorderChildDirty_) return;
    // Stable: the batch resets arrival stamps to 0, so ties must keep order.
    std::stable_sort(children_.begin(), children_.end(), nodeComparisonLess);
    // Within a batch, every level must be sorted so the atlas order can follow the tree.
    if (batchNode_) {
        for (Node* child : children_)
            child->sortAllChildren();
    }
    reorderChildDirty_ = false;
}

// Drawing

void Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The short path either requeues the quad or leaves the full walk to run.
    if (!visitMovedOrStill(renderer, parentTransform)) Node::visit(renderer, parentTransform, parentFlags);
}

inline bool Sprite::visitMovedOrStill(Renderer* renderer, const Mat4& parentTransform) {
    // Everything is checked before anything changes. A requeue that the
    // moving quad allows was queued by visitContents, so the sprite then
    // drew alone, visible, at global order 0, with this material, and is
    // of exactly this class: no override of visit stands between the walk
    // and this call, which therefore has the walk's arguments. What is the
    // same for every child (the camera, its window, 2-D, the parent's
    // matrix unchanged) the parent's walk has checked once.
    const ChildWalk* walk = currentChildWalk();
    // Only valid while the parent's walk is on this very child.
    if (!walk || walk->child != this) return false;
    // The marks and the global texture-name change counter must both allow reuse, and the camera
    // must draw this sprite.
    if (!MovingQuad::canRequeue(movingQuadMarks_, Texture2D::getNameChanges()) ||
        (walk->cameraFlag & cameraMask_) == 0)
        return false;
    // The window is tested every time: the camera may have moved. Written
    // out for each way, so that a move's new translation stays at hand.
    if (hasOnlyMoved()) {
        // Updates modelViewTransform_ for the new translation before the quad is requeued with it.
        moveOnly(parentTransform);
        // The requeue also reports whether the quad is inside the window, which draw then reads.
        movingQuadMarks_.inside = movingQuad_.requeueInHalfWindow(movingQuadBox_, renderer->getCurrentQueue(),
                                                                  modelViewTransform_, walk->halfWindow);
        return true;
    }
    // Neither moved nor stayed, so the full walk must rebuild the matrix.
    if (!hasStayed()) return false;
    movingQuadMarks_.inside = movingQuad_.requeueInHalfWindow(movingQuadBox_, renderer->getCurrentQueue(),
                                                              modelViewTransform_, walk->halfWindow);
    return true;
}

bool Sprite::prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
    // -1 means not yet known; only an exact Sprite, not a subclass, may take the short path.
    if (plainSprite_ < 0) plainSprite_ = typeid(*this) == typeid(Sprite) ? 1 : 0;
    if (!drawsAlone()) {
        // The matrix may change there in any way.
        MovingQuad::invalidateView(&movingQuadMarks_);
        Node::prepareVisit(parentTransform, parentFlags, flags);
    } else if (!processMoveOnly(parentTransform, parentFlags, flags)) {
        // More than moved (after a move only, the view still holds but for
        // the translation).
        *flags = processParentFlags(parentTransform, parentFlags);
        // A transform or size change makes the cached quad view stale.
        if (*flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY))
            MovingQuad::invalidateView(&movingQuadMarks_);
    }
    // The culling answer was made for the matrix before: this camera may
    // not draw the sprite, and a later one must not take it as its own.
    if (*flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) cullingStamp_ = 0;
    return true;
}

void Sprite::visitContents(Renderer* renderer, uint32_t flags) {
    if (!drawsAlone()) {
        Node::visitContents(renderer, flags);
        return;
    }
    const Camera* camera = Camera::getVisitingCamera();
    // The sprite is skipped when the visiting camera's flag is not in its mask.
    if (camera && (camera->getCameraFlag() & cameraMask_) == 0) return;
    if (!renderer) return;
    const uint32_t stamp = Renderer::getCullingWindowStamp();
    // The last argument asks for a new culling test when the culling window has changed since this
    // sprite was last culled.
    movingQuad_.queue(&movingQuadMarks_, &movingQuadBox_, renderer, globalZOrder_,
                      texture_ ? texture_->getName() : 0, Texture2D::getNameChanges(), getGLProgramState(),
                      blendFunc_, quad_, modelViewTransform_, contentSize_, flags, cullingStamp_ != stamp);
    cullingStamp_ = stamp;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    const uint32_t stamp = Renderer::getCullingWindowStamp();
    // Visibility is tested again only after a transform change or a new culling window.
    if ((flags & FLAGS_TRANSFORM_DIRTY) || cullingStamp_ != stamp) {
        movingQuadMarks_.inside = renderer->checkVisibility(transform, contentSize_);
        cullingStamp_ = stamp;
    }
    // A quad outside the window adds no command.
    if (!movingQuadMarks_.inside) return;
    const uint32_t textureName = texture_ ? texture_->getName() : 0;
    QuadCommand& command = movingQuad_.commandForOtherUse(&movingQuadMarks_);
    // The node's own matrix lives as long as the quad: no copy needed.
    if (&transform == &modelViewTransform_) {
        command.initReferencing(globalZOrder_, textureName, getGLProgramState(), blendFunc_, &quad_, 1,
                                transform, flags);
    } else {
        command.init(globalZOrder_, textureName, getGLProgramState(), blendFunc_, &quad_, 1, transform,
                     flags);
    }
    renderer->addCommand(&command);
}

void Sprite::updateTransform() {
    if (dirty_) {
        // The batch node itself is not a parent sprite; the chain of transforms starts there.
        Sprite* parentSprite = parent_ && parent_ != batchNode_ ? dynamic_cast<Sprite*>(parent_) : nullptr;
        // A hidden sprite, or the child of a hidden one, collapses its corners to a point, and the
        // flag passes the hiding down to its own children.
        if (!visible_ || (parentSprite && parentSprite->shouldBeHidden_)) {
            quad_.bottomLeft.position = quad_.bottomRight.position = quad_.topLeft.position =
                quad_.topRight.position = Vec3(0, 0, 0);
            shouldBeHidden_ = true;
        } else {
            shouldBeHidden_ = false;
            if (!parentSprite) {
                // The top batched sprite uses its transform to the batch node as it is.
                transformToBatch_ = getNodeToParentTransform();
            } else {
                // Deeper sprites chain their parent's transform to the batch.
                Mat4::multiply(parentSprite->transformToBatch_, getNodeToParentTransform(),
                               &transformToBatch_);
            }
            const float* m = transformToBatch_.m;
            const float x1 = offsetPosition_.x;
            const float y1 = offsetPosition_.y;
            const float x2 = x1 + rect_.size.width;
            const float y2 = y1 + rect_.size.height;
            const float tx = m[12], ty = m[13];
            // Only the 2-D part of the matrix is used: m[0] and m[1] carry the x axis, m[4] and
            // m[5] the y axis; sr2 is -m[4], so -y*sr2 adds y*m[4].
            const float cr = m[0], sr = m[1], cr2 = m[5], sr2 = -m[4];
            // Depth comes from positionZ_, not from the matrix.
            const float z = positionZ_;
            // Example: pure translation (10, 20), offset 0 and size 32 by 16 put the bottom-left
            // corner at (10, 20) and the top-right corner at (42, 36).
            quad_.bottomLeft.position = Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, z);
            quad_.bottomRight.position = Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, z);
            quad_.topLeft.position = Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, z);
            quad_.topRight.position = Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, z);
        }
        // The new quad goes into the atlas at this sprite's slot.
        if (textureAtlas_) textureAtlas_->updateQuad(&quad_, static_cast<ssize_t>(atlasIndex_));
        setRecursiveDirty(false);
        setDirty(false);
    }
    Node::updateTransform();
}

} // namespace ember
