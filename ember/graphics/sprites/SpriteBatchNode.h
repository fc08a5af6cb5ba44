#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/BatchCommand.h"
#include "ember/graphics/sprites/TextureProtocol.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace ember {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws every sprite of its subtree from one texture atlas with one batch
// command. Children must be sprites using the atlas texture; their quads
// live in the atlas, in batch-node space.
//
// Invariant: descendant i has atlas index i and its quad is quad i of the
// atlas. The descendants are not retained (the child lists own them); on
// destruction the batch node detaches every descendant still alive, so none
// keeps pointing at the freed atlas.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // Autoreleased; null for a null texture or when the atlas cannot be made.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // "<SpriteBatchNode | tag = %d>"
    std::string getDescription() const override;

    // Capacity 0 means DEFAULT_CAPACITY. False for a null texture or when the
    // atlas cannot be made.
    virtual bool initWithTexture(Texture2D* texture, ssize_t capacity);
    // An empty texture, for subclasses that set theirs later.
    bool init() override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    // Owned.
    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    // Every sprite drawn, in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return descendants_; }

    void reorderBatch(bool reorder) { reorderChildDirty_ = reorder; }
    // Premultiplied atlas textures blend (ONE, ONE_MINUS_SRC_ALPHA).
    void updateBlendFunc();

    // Only sprites are taken (others are refused and logged); they and their
    // sprite children join the atlas.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    // Sorts the tree and renumbers the atlas in drawing order.
    void sortAllChildren() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Puts the sprite and its sprite children at the end of the atlas.
    void appendChild(Sprite* sprite);
    // Takes the sprite's quad and its subtree's out of the atlas and
    // renumbers the later descendants. Sprites this node does not draw are
    // ignored (logged).
    void removeSpriteFromAtlas(Sprite* sprite);
    // For labels: puts the sprite's quad at index without making it a
    // descendant, growing the atlas as needed.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // For labels: a child whose quad the caller writes; z doubles as its atlas
    // index.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

protected:
    SpriteBatchNode() = default;

    // The visiting camera decides for the whole batch.
    bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) override;
    // Children are not visited: sorted, they are drawn from the atlas.
    void visitContents(Renderer* renderer, uint32_t flags) override;

    // Grows the atlas by about a third; false (logged) when it cannot.
    bool increaseAtlasCapacity();
    // Gives sprite and its subtree consecutive indices from *index on, in
    // drawing order.
    void updateAtlasIndex(Sprite* sprite, ssize_t* index);
    void takeAtlasIndex(Sprite* sprite, ssize_t* index);
    // Exchanges the quads and descendant slots at the two indices.
    void swap(ssize_t oldIndex, ssize_t newIndex);

    TextureAtlas* textureAtlas_ = nullptr; // owned
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    BatchCommand batchCommand_;
    std::vector<Sprite*> descendants_; // not retained
};

} // namespace ember
