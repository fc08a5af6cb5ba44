#pragma once

#include "ember/foundation/base/Vector.h"
#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/BlendProtocol.h"
#include "ember/graphics/nodes/Node.h"

#include <string>

namespace ember {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
} // namespace ember

namespace ember::ui {

// An image cut by its cap insets into a three-by-three grid of sprites of
// one texture: when the node's size changes only the middle row and column
// stretch, the corners keep their size. With nine-slice off the node shows
// the whole image unstretched, placed by the node's anchor.
//
// Cap insets are a rectangle in the image's points (y down from its top):
// its origin gives the left and top caps, its size the stretching centre.
// A zero rectangle cuts the image into equal thirds.
//
// The slices and the whole image are not children: they keep no parent and
// are visited, entered and tinted by this node. Mirroring goes through
// flags: a flipped axis holds the negated scale, and the getters answer it
// negated back.
class Scale9Sprite : public Node, public BlendProtocol {
public:
    enum class State : int { NORMAL = 0, GRAY = 1 };

    // Empty: no image, draws nothing.
    static Scale9Sprite* create();
    // From an image file (a zero rect takes the whole image). A file that
    // cannot be loaded gives an empty node.
    static Scale9Sprite* create(const std::string& file, const Rect& rect = Rect::ZERO,
                                const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    // Null when the sprite-frame cache has no frame of that name.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name,
                                                   const Rect& capInsets = Rect::ZERO);

    ~Scale9Sprite() override;

    bool init() override;
    // The initialisers answer true whether or not an image could be had,
    // except for a sprite-frame name the cache does not hold.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                      const Size& originalSize, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // Replaces the image and cuts it again. rect is the image inside its
    // texture in points, offset and originalSize describe a trimmed image.
    // False, with the slices gone, when there is no usable image.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);

    // Cuts again with new insets; the content size stays.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    float getInsetLeft() const { return insetLeft_; }
    float getInsetTop() const { return insetTop_; }
    float getInsetRight() const { return insetRight_; }
    float getInsetBottom() const { return insetBottom_; }

    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return preferredSize_; }
    // The untrimmed size of the image.
    const Size& getOriginalSize() const { return originalSize_; }
    // The whole image, or null.
    Sprite* getSprite() const { return scale9Image_; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }

    // GRAY draws the image in its luminance; the grey program is compiled
    // once and kept in the program cache.
    void setState(State state);

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return flippedX_; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return flippedY_; }

    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;

    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // Places the slices while their positions are dirty and sorts them
    // while their order is; run by visit.
    virtual void refreshBeforeVisit();

    // The slices in drawing order, for inspection.
    const Vector<Node*>& getSlices() const { return protectedChildren_; }
    Sprite* getCentreSlice() const { return centre_; }
    Sprite* getTopLeftSlice() const { return topLeft_; }
    Sprite* getTopSlice() const { return top_; }
    Sprite* getLeftSlice() const { return left_; }
    Sprite* getBottomRightSlice() const { return bottomRight_; }

protected:
    Scale9Sprite();

    // Sorted and refreshed, then walked with the slices (or, unsliced, the
    // whole image) as the second list.
    void visitContents(Renderer* renderer, uint32_t flags) override;

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    void createSlicedSprites();
    void updatePositions();
    void cleanupSlicedSprites();
    void applyBlendFunc();
    void recordEdgeInsets();

    bool spritesGenerated_ = false;
    Rect spriteRect_;
    bool spriteFrameRotated_ = false;
    Rect capInsetsInternal_;
    bool positionsAreDirty_ = true;

    Sprite* scale9Image_ = nullptr; // retained
    Sprite* topLeft_ = nullptr;     // each retained
    Sprite* top_ = nullptr;
    Sprite* topRight_ = nullptr;
    Sprite* left_ = nullptr;
    Sprite* centre_ = nullptr;
    Sprite* right_ = nullptr;
    Sprite* bottomLeft_ = nullptr;
    Sprite* bottom_ = nullptr;
    Sprite* bottomRight_ = nullptr;
    bool scale9Enabled_ = true;
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;

    Size topLeftSize_;
    Size centreSize_;
    Size bottomRightSize_;
    Vec2 centreOffset_;
    Size originalSize_;
    Vec2 offset_;
    Size preferredSize_;
    Rect capInsets_;
    float insetLeft_ = 0.0f;
    float insetTop_ = 0.0f;
    float insetRight_ = 0.0f;
    float insetBottom_ = 0.0f;

    Vector<Node*> protectedChildren_;
    bool reorderProtectedChildDirty_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

} // namespace ember::ui
