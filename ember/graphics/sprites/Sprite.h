#pragma once

#include "ember/graphics/sprites/SpriteFrameDisplay.h"
#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/MovingQuad.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/TextureProtocol.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ember {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node that draws one rectangle of a texture (possibly stored turned by 90
// degrees in a sprite sheet) in its content box, tinted by its displayed
// colour and opacity.
//
// A sprite is either self-drawn (no batch node, atlas index -1, quad in node
// space, drawn by its own quad command) or batched (quad in the batch node's
// space, written into the batch node's atlas when dirty, never drawn by
// itself). Rectangles and offsets are in points; texture coordinates follow
// the texture's pixel size.
class Sprite : public Node, public TextureProtocol, public SpriteFrameDisplay {
public:
    // Key of the shared 2x2 white texture that stands for "no texture".
    static constexpr const char* WHITE_TEXTURE_KEY = "/em_2x2_white_image";

    // Each factory returns an autoreleased sprite, or null when its
    // initialiser fails.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    ~Sprite() override;

    // "<Sprite | Tag = %d, TextureID = %d>"
    std::string getDescription() const override;

    // Not retained; set by the batch node that draws this sprite.
    virtual SpriteBatchNode* getBatchNode() const { return batchNode_; }
    // Null makes the sprite self-drawn again, with its quad back in node space.
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    // The file's texture from the texture cache and a rect covering all of it;
    // a file that gives no texture leaves the white texture and a zero rect.
    virtual void setTexture(const std::string& filename);
    // Null stands for the white texture. A batched sprite keeps the batch's.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return texture_; }
    virtual void setTextureRect(const Rect& rect);
    // untrimmedSize becomes the content size; rect is in points.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);

    // Unknown names and null frames are ignored (logged).
    virtual void setSpriteFrame(const std::string& name);
    virtual void setSpriteFrame(SpriteFrame* frame);
    virtual void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    // Whether the frame's rect, texture and offset are those shown.
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // The frame at frameIndex of a cached animation; an unknown animation or
    // an index outside it is ignored (logged).
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // Whether the batched quad must be recomputed.
    virtual bool isDirty() const { return dirty_; }
    virtual void setDirty(bool dirty) { dirty_ = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) override {
        blendFunc_ = blendFunc;
        MovingQuad::forbidRequeue(&movingQuadMarks_);
    }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const std::string& name);
    // False when the file gives no texture.
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // Texture coordinates of rect (points) in the drawn texture: the batch
    // atlas's while batched, else the sprite's own.
    virtual void setTextureCoords(const Rect& rect);
    // Premultiplied textures blend (ONE, ONE_MINUS_SRC_ALPHA) and fold the
    // opacity into the colour; others blend straight alpha.
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    // Children are always marked true.
    virtual void setDirtyRecursively(bool value);

    // Flipping swaps texture coordinates and mirrors the trim offset.
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return flippedY_; }
    // There is no horizontal flip setter: mirror with a negative x scale.
    bool isFlippedX() const { return flippedX_; }

    // Moving calls no placement hook: this marks the batch itself.
    using Node::setPosition;
    void setPosition(float x, float y) override;
    void setVisible(bool visible) override;
    void setGlobalZOrder(float globalZOrder) override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* program) override;

    // While batched, only sprites are taken as children (others are refused
    // and logged), and they join the batch.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    // As Node::visit, by a short way for a plain sprite that has only moved;
    // a plain sprite without children leaves the director's matrix stack
    // alone.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Self-drawn only: culls against the window when the transform changed
    // or the window is not the one last culled against, then queues the
    // quad command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Batched only: recomputes a dirty quad in batch space and writes it to
    // the atlas, then recurses.
    void updateTransform() override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }

    // SpriteFrameDisplay, for animations.
    Ref* getDisplayedSpriteFrame() override;
    void showSpriteFrame(Ref* frame) override;

    // Index of the quad in the batch atlas; -1 when not batched.
    ssize_t getAtlasIndex() const { return static_cast<ssize_t>(atlasIndex_); }
    void setAtlasIndex(ssize_t atlasIndex) { atlasIndex_ = atlasIndex; }
    // Not retained; the batch node's atlas while batched.
    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { textureAtlas_ = textureAtlas; }
    const ColorTexQuad& getQuad() const { return quad_; }
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    // Bottom-left corner of the drawn quad inside the content box.
    const Vec2& getOffsetPosition() const { return offsetPosition_; }
    // The frame last given to setSpriteFrame, retained; null before any.
    SpriteFrame* getCurrentSpriteFrame() const { return spriteFrame_; }
    // The result of the last culling test.
    bool isInsideBounds() const { return movingQuadMarks_.inside; }
    const Mat4& getTransformToBatch() const { return transformToBatch_; }

protected:
    Sprite();

    void updateColor() override;
    // After a placement change: marks this sprite and its subtree dirty once.
    void markDirtyForBatch();
    // Every placement change reaches the batched quad.
    void placementChanged() override;
    // Whether this sprite and its children are marked dirty for the batch:
    // Node's subclass mark, in the line that moving reads anyway.
    bool recursiveDirty() const { return subclassMoveMark_; }
    void setRecursiveDirty(bool dirty) { subclassMoveMark_ = dirty; }
    // While batched: refuses a child that is not an adoptable sprite, else
    // appends it to the batch. True when the node may then add it.
    bool joinBatch(Node* child);
    // Quad corners from the offset position and the rect size (node space).
    void setQuadPositionsFromRect();
    // Whether this is a plain sprite without children, which draws through
    // its moving quad and reads no model-view stack; known once visited.
    bool drawsAlone() const { return plainSprite_ == 1 && children_.empty(); }
    // Node's visit steps; a sprite that draws alone takes only the new
    // translation when it has only moved, and queues its moving quad.
    bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) override;
    bool usesModelViewStack() const override { return !drawsAlone(); }
    void visitContents(Renderer* renderer, uint32_t flags) override;
    // Node's visit for a sprite that draws alone and has only moved, or
    // not changed at all, since it was last queued, under its parent's own
    // matrix, with its command as the last visit left it, while the
    // scene's camera visits: the same steps with nothing left to decide
    // (processMoveOnly after a move, nothing for a sprite that stayed, no
    // scope, MovingQuad::requeue), so the same results without a look-up.
    // All is checked first: false, with nothing done, in any other case.
    // What only a setter changes (the material, the global order,
    // visibility, children, the batch node) is not checked again: those
    // setters forbid the moving quad's requeue.
    bool visitMovedOrStill(Renderer* renderer, const Mat4& parentTransform);

    // The moving quad's marks and window-test box are Node's
    // (movingQuadMarks_, movingQuadBox_), in the lines a moved node's visit
    // reads anyway; the quad itself begins a line of its own below, its
    // translation the one line of the sprite's that the visit writes, and
    // with the command's head it fills the two lines batching reads.
    bool dirty_ = false;
    // Whether this object is of exactly this class (1) or of a subclass
    // (0), learnt at the first visit (-1 before).
    signed char plainSprite_ = -1;
    // The culling window's stamp (Renderer::getCullingWindowStamp) that
    // movingQuadMarks_.inside was answered under for the present matrix; 0
    // when it answers for none. A short visit tests again under its pass's
    // window and leaves the stamp: an older stamp than that window's never
    // matches again.
    uint32_t cullingStamp_ = 0;
    Texture2D* texture_ = nullptr; // retained
    // The quad's command, and its view for the visits that only move the
    // sprite; isInsideBounds is movingQuadMarks_.inside.
    MovingQuad movingQuad_;
    ColorTexQuad quad_{};
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;

    TextureAtlas* textureAtlas_ = nullptr; // not retained
    int64_t atlasIndex_ = -1;
    SpriteBatchNode* batchNode_ = nullptr; // not retained
    bool shouldBeHidden_ = false;
    Mat4 transformToBatch_;
    SpriteFrame* spriteFrame_ = nullptr; // retained
    Rect rect_;
    bool rectRotated_ = false;
    Vec2 offsetPosition_;
    Vec2 unflippedOffsetPositionFromCenter_;
    bool opacityModifyRGB_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

} // namespace ember
