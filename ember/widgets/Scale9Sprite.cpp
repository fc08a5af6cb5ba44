/*
 * Cuts one image into a three-by-three grid of sprites and lays them out so that only the middle
 * row and column stretch with the content size. Every initialiser ends in updateWithSprite, which
 * keeps the whole image, records its rect, offset, sizes and insets, and has createSlicedSprites
 * work out each slice's texture rect and the three reference cell sizes. Layout is lazy:
 * setContentSize only marks positions dirty, and refreshBeforeVisit places and sorts the slices
 * just before visitContents draws them, or draws the lone image. The slices have no parent, so
 * life-cycle, colour, opacity and camera calls are passed on to them by hand, and mirroring is
 * kept as the sign of the stored scale.
 */
#include "ember/widgets/Scale9Sprite.h"

#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/ShaderSources.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteBatchNode.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ember::ui {

namespace {

// Luminance of the texture colour; the vertex colour is ignored.
const char* const GRAY_SCALE_FRAG =
    "\n#ifdef GL_ES\n \nprecision mediump float;\n \n#endif\n \n\n \nvarying vec4 v_fragmentColor;\n \n"
    "varying vec2 v_texCoord;\n \n\n \nvoid main(void)\n \n{\n \nvec4 c = texture2D(EM_Texture0, "
    "v_texCoord);\n \n"
    "gl_FragColor.xyz = vec3(0.2126*c.r + 0.7152*c.g + 0.0722*c.b);\n \ngl_FragColor.w = c.w;\n \n}\n";

const char* const GRAY_SCALE_PROGRAM_KEY = "ShaderUIGrayScale";

// One grey program for every node: switching a button to disabled must not
// compile and link a program each time.
GLProgram* grayScaleProgram() {
    // Without a program cache there is no grey program, and setState then applies a null program
    // state.
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (!cache) return nullptr;
    // The cache is checked first, so compiling happens only on a miss; a program that fails to
    // build is not cached, and the next call tries again.
    if (GLProgram* program = cache->getGLProgram(GRAY_SCALE_PROGRAM_KEY)) return program;
    GLProgram* program =
        GLProgram::createWithByteArrays(shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT, GRAY_SCALE_FRAG);
    if (program) cache->addGLProgram(program, GRAY_SCALE_PROGRAM_KEY);
    return program;
}

// The overlap of a and b, never negative in size.
Rect intersection(const Rect& a, const Rect& b) {
    // Example: a = (0,0,10,10) and b = (8,8,5,5) give (8,8,2,2); a = (0,0,2,2) and b = (5,0,3,3)
    // give width 0, with the origin still taken as the larger minimum.
    const float x = std::max(a.getMinX(), b.getMinX());
    const float y = std::max(a.getMinY(), b.getMinY());
    const float w = std::max(0.0f, std::min(a.getMaxX(), b.getMaxX()) - x);
    const float h = std::max(0.0f, std::min(a.getMaxY(), b.getMaxY()) - y);
    return Rect(x, y, w, h);
}

} // namespace

// Creation

Scale9Sprite* Scale9Sprite::create() {
    return initAndAutorelease(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* node) { return node->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return initAndAutorelease(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* node) { return node->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return initAndAutorelease(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* node) {
        return node->initWithSpriteFrame(frame, capInsets);
    });
}

// This is the only factory whose initialiser can fail, when the cache holds no frame of that name.
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return initAndAutorelease(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* node) {
        return node->initWithSpriteFrameName(name, capInsets);
    });
}

Scale9Sprite::Scale9Sprite() {
    // Inside the constructor this call reaches this class's override, but there is no image yet,
    // so only the node's anchor changes; updateWithSprite later copies it to the whole image.
    setAnchorPoint(Vec2::ANCHOR_CENTRE);
}

Scale9Sprite::~Scale9Sprite() {
    // The slices are released first, then the list that drew them is emptied, and the whole image
    // goes last.
    cleanupSlicedSprites();
    protectedChildren_.clear();
    safeRelease(scale9Image_);
}

bool Scale9Sprite::init() {
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // If the file cannot be loaded, the sprite is null and init still answers true, leaving an
    // empty node; a zero rect is widened to the whole texture later, in updateWithSprite.
    return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

// The insets come first only so that this overload differs from the (file, rect) one.
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // A null frame gives an empty node; these cap insets are not stored, because init skips
    // updateWithSprite when there is no sprite.
    if (!frame) return init(nullptr, Rect::ZERO, capInsets);
    return init(Sprite::createWithSpriteFrame(frame), frame->getRect(), frame->isRotated(),
                frame->getOffset(), frame->getUntrimmedSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    return initWithSpriteFrame(frame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(name) : nullptr;
    // This is the only initialiser path that answers false.
    if (!frame) return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrameName(name, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // An untrimmed image: no offset, and its original size is the rect's size.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                        const Size& originalSize, const Rect& capInsets) {
    // The result of updateWithSprite is dropped, so init answers true even when the image is
    // unusable.
    if (sprite) updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // The sprite covers the batch node's whole texture; rect then picks the image out of it.
    Sprite* sprite = batchNode ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// The image

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // Opacity and colour are saved before the slices are torn down, and put back further down only
    // once slices have been made before.
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    // Clearing happens before any early return, so a failed update leaves no slices behind while
    // the whole image is kept.
    cleanupSlicedSprites();
    protectedChildren_.clear();

    if (sprite) {
        Texture2D* texture = sprite->getTexture();
        const bool premultiplied = texture && texture->hasPremultipliedAlpha();
        // A premultiplied texture needs premultiplied blending and opacity that scales RGB;
        // anything else gets straight alpha.
        blendFunc_ = premultiplied ? BlendFunc::PREMULTIPLIED_ALPHA : BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(premultiplied);
        SpriteFrame* frame = texture ? sprite->getSpriteFrame() : nullptr;
        if (!frame) return false;
        // An image that is already held only takes the new frame, and the sprite passed in is not
        // retained; only the first image is retained and given the node's anchor.
        if (scale9Image_) {
            scale9Image_->setSpriteFrame(frame);
        } else {
            scale9Image_ = sprite;
            scale9Image_->retain();
            // The whole image follows the node's anchor, so it sits where
            // the content box is.
            scale9Image_->setAnchorPoint(getAnchorPoint());
        }
    } else {
        // With no sprite, any image already held stays and is cut again below; setScale9Enabled
        // depends on this by passing scale9Image_ itself.
        blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(false);
    }
    if (!scale9Image_ || !scale9Image_->getTexture()) return false;

    Rect rect = textureRect;
    Size size = originalSize;
    // Zero means "all of it": a 64x32 texture gives the rect (0,0,64,32), and a zero original size
    // then becomes 64x32 too.
    if (rect.equals(Rect::ZERO)) rect = Rect(Vec2::ZERO, scale9Image_->getTexture()->getContentSize());
    if (size.equals(Size::ZERO)) size = rect.size;

    capInsets_ = capInsets;
    spriteRect_ = rect;
    offset_ = offset;
    spriteFrameRotated_ = rotated;
    originalSize_ = size;
    // Each update resets the preferred size to the image's untrimmed size.
    preferredSize_ = size;
    // This working copy may be replaced by equal thirds in createSlicedSprites, while capInsets_
    // keeps what the caller gave.
    capInsetsInternal_ = capInsets;

    // With nine-slice off no slices are cut, and the ones cleared above stay gone.
    if (scale9Enabled_) createSlicedSprites();

    applyBlendFunc();
    // The content size becomes the untrimmed size, which also marks the positions dirty.
    setContentSize(size);

    if (spritesGenerated_) {
        setOpacity(opacity);
        setColor(color);
    }
    spritesGenerated_ = true;
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return;
    // The new sprite only carries the frame's texture; the frame's own rect, rotation, offset and
    // untrimmed size are what describe the image.
    Sprite* sprite = Sprite::createWithTexture(frame->getTexture());
    updateWithSprite(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(),
                     frame->getUntrimmedSize(), capInsets);
    // The edge insets are derived only here and in setCapInsets, not by updateWithSprite itself.
    recordEdgeInsets();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // updateWithSprite resets the content size to the original size, so the current size is saved
    // and set back afterwards.
    const Size size = contentSize_;
    updateWithSprite(scale9Image_, spriteRect_, spriteFrameRotated_, offset_, originalSize_, capInsets);
    recordEdgeInsets();
    setContentSize(size);
}

// Example: an original size of 100x60 with insets (10,8,70,40) gives left 10, top 8, right
// 100-10-70 = 20, bottom 60-8-40 = 12.
void Scale9Sprite::recordEdgeInsets() {
    insetLeft_ = capInsets_.origin.x;
    insetTop_ = capInsets_.origin.y;
    insetRight_ = originalSize_.width - insetLeft_ - capInsets_.size.width;
    insetBottom_ = originalSize_.height - insetTop_ - capInsets_.size.height;
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    preferredSize_ = size;
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // No layout happens here; refreshBeforeVisit places the slices on the next visit.
    positionsAreDirty_ = true;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    // Setting the same value does nothing; turning nine-slice on cuts the held image again, and
    // turning it off leaves the slice list empty.
    if (scale9Enabled_ == enabled) return;
    scale9Enabled_ = enabled;
    cleanupSlicedSprites();
    protectedChildren_.clear();
    markTransformDirty();
    if (scale9Enabled_ && scale9Image_) {
        updateWithSprite(scale9Image_, spriteRect_, spriteFrameRotated_, offset_, originalSize_, capInsets_);
    }
    positionsAreDirty_ = true;
}

// The program state is shared by the whole image and, when nine-slice is on, by every slice; with
// it off the slice list is empty anyway.
void Scale9Sprite::setState(State state) {
    GLProgramState* programState = nullptr;
    switch (state) {
    case State::NORMAL:
        programState = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        break;
    case State::GRAY:
        if (GLProgram* program = grayScaleProgram())
            programState = GLProgramState::getOrCreateWithGLProgram(program);
        break;
    }
    if (scale9Image_) scale9Image_->setGLProgramState(programState);
    if (scale9Enabled_) {
        for (Node* slice : protectedChildren_)
            slice->setGLProgramState(programState);
    }
}

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    blendFunc_ = blendFunc;
    applyBlendFunc();
}

void Scale9Sprite::applyBlendFunc() {
    if (scale9Image_) scale9Image_->setBlendFunc(blendFunc_);
    // Any slice slot may be null, since empty cells are never made.
    Sprite* slices[] = {topLeft_, top_,        topRight_, left_,       centre_,
                        right_,   bottomLeft_, bottom_,   bottomRight_};
    for (Sprite* slice : slices) {
        if (slice) slice->setBlendFunc(blendFunc_);
    }
}

// Cutting and placing

void Scale9Sprite::createSlicedSprites() {
    // This needs scale9Image_ to have a texture; its only caller in the code checks that first.
    const float width = originalSize_.width;
    const float height = originalSize_.height;
    // Where the trimmed image lies inside the untrimmed one.
    const Vec2 placed(std::ceil(offset_.x + (width - spriteRect_.size.width) / 2),
                      std::ceil(offset_.y + (height - spriteRect_.size.height) / 2));

    // Zero insets become equal thirds: a 90x60 image gets (30,20,30,20).
    if (capInsetsInternal_.equals(Rect::ZERO))
        capInsetsInternal_ = Rect(width / 3, height / 3, width / 3, height / 3);

    // This is the untrimmed image's rectangle in the texture, found by moving back from the
    // trimmed rect by where the trimmed part sits; for a rotated frame the two axes swap.
    Rect original =
        spriteFrameRotated_
            ? Rect(spriteRect_.origin.x - placed.y, spriteRect_.origin.y - placed.x, width, height)
            : Rect(spriteRect_.origin.x - placed.x, spriteRect_.origin.y - placed.y, width, height);

    const float leftWidth = capInsetsInternal_.origin.x;
    const float centreWidth = capInsetsInternal_.size.width;
    // The right column and the bottom row take whatever the insets leave: width 90 with insets
    // (30,20,30,20) gives right 30 and bottom 20.
    const float rightWidth = original.size.width - (leftWidth + centreWidth);
    const float topHeight = capInsetsInternal_.origin.y;
    const float middleHeight = capInsetsInternal_.size.height;
    const float bottomHeight = original.size.height - (topHeight + middleHeight);

    const float x1 = leftWidth, x2 = leftWidth + centreWidth;
    const float y1 = topHeight, y2 = topHeight + middleHeight;
    // The cells are in untrimmed image space, with y growing downward and row by row from the
    // top-left.
    Rect cells[9] = {
        Rect(0, 0, leftWidth, topHeight),        Rect(x1, 0, centreWidth, topHeight),
        Rect(x2, 0, rightWidth, topHeight),      Rect(0, y1, leftWidth, middleHeight),
        Rect(x1, y1, centreWidth, middleHeight), Rect(x2, y1, rightWidth, middleHeight),
        Rect(0, y2, leftWidth, bottomHeight),    Rect(x1, y2, centreWidth, bottomHeight),
        Rect(x2, y2, rightWidth, bottomHeight),
    };
    enum { TOP_LEFT, TOP, TOP_RIGHT, LEFT, CENTRE, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT };

    // This is where the real pixels lie inside the untrimmed image; cells are clipped to it, so
    // transparent trimmed borders become no texture at all.
    const Rect trimmed(placed.x, placed.y, spriteRect_.size.width, spriteRect_.size.height);
    // Every slice stays inside the frame, also for insets reaching past it
    // on both axes: beyond it lie other images of the sheet.
    Rect texRects[9];
    for (int i = 0; i < 9; ++i)
        texRects[i] = intersection(cells[i], trimmed);
    // The reference cells keep their full untrimmed sizes, so the layout counts trimmed-away
    // transparency as part of the caps.
    Rect bounds[3] = {cells[TOP_LEFT], cells[CENTRE], cells[BOTTOM_RIGHT]};

    // Into the texture: moved by the untrimmed origin, or turned a quarter
    // for an image stored rotated; sizes stay unrotated.
    auto place = [&](Rect& r) {
        if (spriteFrameRotated_) {
            r.origin = Vec2(original.size.height + original.origin.x - r.origin.y - r.size.height,
                            original.origin.y + r.origin.x);
        } else {
            // Example: a cell at (30,20) in an image whose untrimmed origin is at (100,50) maps to
            // (130,70) in the texture.
            r.origin = Vec2(r.origin.x + original.origin.x, r.origin.y + original.origin.y);
        }
    };
    for (Rect& r : texRects)
        place(r);
    for (Rect& r : bounds)
        place(r);

    // place changes only origins, so these are the untrimmed cell sizes that updatePositions uses.
    topLeftSize_ = bounds[0].size;
    centreSize_ = bounds[1].size;
    bottomRightSize_ = bounds[2].size;

    // centreOffset_ is how far the middle of the trimmed centre sits from the middle of the full
    // centre cell; y is subtracted the other way because texture y runs down while node y runs up.
    const Rect& centreTex = texRects[CENTRE];
    const Rect& centreBound = bounds[1];
    if (spriteFrameRotated_) {
        centreOffset_.x = (centreTex.origin.y + centreTex.size.width / 2) -
                          (centreBound.origin.y + centreBound.size.width / 2);
        centreOffset_.y = (centreTex.origin.x + centreTex.size.height / 2) -
                          (centreBound.origin.x + centreBound.size.height / 2);
    } else {
        // Example: a full centre cell spanning x 130..160 (middle 145) whose trimmed part spans
        // 132..160 (middle 146) gives centreOffset_.x = 1.
        centreOffset_.x = (centreTex.origin.x + centreTex.size.width / 2) -
                          (centreBound.origin.x + centreBound.size.width / 2);
        centreOffset_.y = (centreBound.origin.y + centreBound.size.height / 2) -
                          (centreTex.origin.y + centreTex.size.height / 2);
    }

    Texture2D* texture = scale9Image_->getTexture();
    auto make = [&](Sprite*& slot, int cell) {
        const Rect& r = texRects[cell];
        // No sprite is made for a cell that clipping or zero-size insets left empty.
        if (r.size.width <= 0 || r.size.height <= 0) return;
        Sprite* slice = Sprite::createWithTexture(texture, r, spriteFrameRotated_);
        if (!slice) return;
        slot = slice;
        slot->retain();
        protectedChildren_.pushBack(slice);
        // Slices are created centre first and corners last; refreshBeforeVisit sorts the list, and
        // the stable sort keeps this order among slices it treats as equal.
        reorderProtectedChildDirty_ = true;
    };
    make(centre_, CENTRE);
    make(top_, TOP);
    make(bottom_, BOTTOM);
    make(left_, LEFT);
    make(right_, RIGHT);
    make(topLeft_, TOP_LEFT);
    make(topRight_, TOP_RIGHT);
    make(bottomLeft_, BOTTOM_LEFT);
    make(bottomRight_, BOTTOM_RIGHT);
}

void Scale9Sprite::updatePositions() {
    const Size size = contentSize_;
    // Example: content 200x100 with corner cells and centre all 30x20 gives stretch 140x60, sx =
    // 140/30, sy = 3, cw = 140, ch = 60.
    const float stretchWidth = size.width - topLeftSize_.width - bottomRightSize_.width;
    const float stretchHeight = size.height - topLeftSize_.height - bottomRightSize_.height;
    // A centre of no width (insets of zero width, or one trimmed away) has
    // nothing to stretch: the caps still go to the content's edges, with
    // nothing between them, instead of dividing by zero.
    const float sx = centreSize_.width > 0 ? stretchWidth / centreSize_.width : 0.0f;
    const float sy = centreSize_.height > 0 ? stretchHeight / centreSize_.height : 0.0f;
    const float cw = centreSize_.width > 0 ? centreSize_.width * sx : stretchWidth;
    const float ch = centreSize_.height > 0 ? centreSize_.height * sy : stretchHeight;

    // The caps are laid out around the point (l, b), the top-right of the bottom-left corner; in
    // the example that is (30,20), and the corners keep scale 1.
    const float l = topLeftSize_.width;
    const float b = bottomRightSize_.height;
    // The trimmed centre's offset is stretched along with the centre, so it keeps its place in
    // proportion.
    const Vec2 offset(centreOffset_.x * sx, centreOffset_.y * sy);

    if (centre_) {
        centre_->setScaleX(sx);
        centre_->setScaleY(sy);
    }
    if (bottomLeft_) {
        // The anchor (1,1) puts this slice's top-right at (l, b), so it fills the box from the
        // origin up to that point.
        bottomLeft_->setAnchorPoint(Vec2(1, 1));
        bottomLeft_->setPosition(l, b);
    }
    if (bottomRight_) {
        bottomRight_->setAnchorPoint(Vec2(0, 1));
        bottomRight_->setPosition(l + cw, b);
    }
    if (topLeft_) {
        topLeft_->setAnchorPoint(Vec2(1, 0));
        topLeft_->setPosition(l, b + ch);
    }
    if (topRight_) {
        topRight_->setAnchorPoint(Vec2(0, 0));
        topRight_->setPosition(l + cw, b + ch);
    }
    if (left_) {
        left_->setAnchorPoint(Vec2(1, 0.5f));
        left_->setPosition(l, b + ch / 2 + offset.y);
        left_->setScaleY(sy);
    }
    if (right_) {
        right_->setAnchorPoint(Vec2(0, 0.5f));
        right_->setPosition(l + cw, b + ch / 2 + offset.y);
        right_->setScaleY(sy);
    }
    if (top_) {
        top_->setAnchorPoint(Vec2(0.5f, 0));
        top_->setPosition(l + cw / 2 + offset.x, b + ch);
        top_->setScaleX(sx);
    }
    if (bottom_) {
        bottom_->setAnchorPoint(Vec2(0.5f, 1));
        bottom_->setPosition(l + cw / 2 + offset.x, b);
        bottom_->setScaleX(sx);
    }
    if (centre_) {
        centre_->setAnchorPoint(Vec2(0.5f, 0.5f));
        centre_->setPosition(l + cw / 2 + offset.x, b + ch / 2 + offset.y);
        centre_->setScaleX(sx);
        centre_->setScaleY(sy);
    }
}

void Scale9Sprite::cleanupSlicedSprites() {
    // The whole image is not among these slots; it is released only by the destructor.
    Sprite** slots[] = {&topLeft_, &top_,        &topRight_, &left_,       &centre_,
                        &right_,   &bottomLeft_, &bottom_,   &bottomRight_};
    for (Sprite** slot : slots) {
        // A slice entered by this node's onEnter is exited before being released.
        if (*slot && (*slot)->isRunning()) (*slot)->onExit();
        safeRelease(*slot);
    }
}

void Scale9Sprite::refreshBeforeVisit() {
    if (positionsAreDirty_) {
        updatePositions();
        if (scale9Image_) {
            const Vec2& anchor = scale9Image_->getAnchorPoint();
            // The image's anchor matches the node's, so it is placed at that fraction of the
            // content: content 100x50 with anchor (0.5,0.5) puts it at (50,25).
            scale9Image_->setPosition(contentSize_.width * anchor.x, contentSize_.height * anchor.y);
        }
        positionsAreDirty_ = false;
    }
    if (reorderProtectedChildDirty_) {
        std::stable_sort(protectedChildren_.begin(), protectedChildren_.end(), nodeComparisonLess);
        reorderProtectedChildDirty_ = false;
    }
}

// Visit

void Scale9Sprite::visitContents(Renderer* renderer, uint32_t flags) {
    // The ordinary children are sorted first, then the slices are placed and sorted, before
    // anything is drawn.
    sortAllChildren();
    refreshBeforeVisit();
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (scale9Enabled_) {
        visitInOrder(renderer, flags, visibleByCamera, protectedChildren_);
        return;
    }
    // The image alone, as a list of one (or none).
    struct OneImage {
        Node* node;
        ssize_t size() const { return node ? 1 : 0; }
        Node* at(ssize_t) const { return node; }
    };
    visitInOrder(renderer, flags, visibleByCamera, OneImage{scale9Image_});
}

// Mirroring through the scale

void Scale9Sprite::setFlippedX(bool flippedX) {
    // The scale is read while the old flag still applies and written back under the new one: a
    // scale of 2 with flipping turned on is stored as -2, and getScaleX still answers 2.
    const float scale = getScaleX();
    flippedX_ = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    flippedY_ = flippedY;
    setScaleY(scale);
}

void Scale9Sprite::setScaleX(float scaleX) {
    Node::setScaleX(flippedX_ ? -scaleX : scaleX);
}

float Scale9Sprite::getScaleX() const {
    const float scale = Node::getScaleX();
    return flippedX_ ? -scale : scale;
}

void Scale9Sprite::setScaleY(float scaleY) {
    Node::setScaleY(flippedY_ ? -scaleY : scaleY);
}

float Scale9Sprite::getScaleY() const {
    const float scale = Node::getScaleY();
    return flippedY_ ? -scale : scale;
}

// Z takes the scale directly, since no flag mirrors that axis.
void Scale9Sprite::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

// Only the X scale is reported, with its flip sign removed.
float Scale9Sprite::getScale() const {
    return getScaleX();
}

void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The whole image follows the anchor only while nine-slice is off; its position is then
    // recomputed on the next visit.
    if (!scale9Enabled_ && scale9Image_) {
        scale9Image_->setAnchorPoint(anchorPoint);
        positionsAreDirty_ = true;
    }
}

// Life cycle, colour and camera: the node first, then the whole image and
// the slices.

void Scale9Sprite::onEnter() {
    // Node's own handling runs first, then each slice in the list gets the same call.
    Node::onEnter();
    for (Node* slice : protectedChildren_)
        slice->onEnter();
}

void Scale9Sprite::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    for (Node* slice : protectedChildren_)
        slice->onEnterTransitionDidFinish();
}

void Scale9Sprite::onExit() {
    Node::onExit();
    for (Node* slice : protectedChildren_)
        slice->onExit();
}

void Scale9Sprite::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    for (Node* slice : protectedChildren_)
        slice->onExitTransitionDidStart();
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    for (Node* slice : protectedChildren_)
        slice->cleanup();
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Node works out the displayed opacity first, and that value is passed on as the parent
    // opacity of the image and of each slice.
    Node::updateDisplayedOpacity(parentOpacity);
    const uint8_t opacity = getDisplayedOpacity();
    if (scale9Image_) scale9Image_->updateDisplayedOpacity(opacity);
    for (Node* slice : protectedChildren_)
        slice->updateDisplayedOpacity(opacity);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    const Color3B color = getDisplayedColor();
    if (scale9Image_) scale9Image_->updateDisplayedColor(color);
    for (Node* slice : protectedChildren_)
        slice->updateDisplayedColor(color);
}

void Scale9Sprite::disableCascadeColor() {
    // Slices and the image are reset to white, so the parent's colour no longer shows on them.
    Node::disableCascadeColor();
    for (Node* slice : protectedChildren_)
        slice->updateDisplayedColor(Color3B::WHITE);
    if (scale9Image_) scale9Image_->updateDisplayedColor(Color3B::WHITE);
}

void Scale9Sprite::disableCascadeOpacity() {
    // Only the slices are reset to full opacity here.
    Node::disableCascadeOpacity();
    for (Node* slice : protectedChildren_)
        slice->updateDisplayedOpacity(255);
}

void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (scale9Image_) scale9Image_->setCameraMask(mask, applyChildren);
    // Slices always get the mask with applyChildren true, whatever the caller passed.
    for (Node* slice : protectedChildren_)
        slice->setCameraMask(mask, true);
}

} // namespace ember::ui
