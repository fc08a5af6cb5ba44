/*
 * Keeps the quads of a subtree of sprites in one owned texture atlas and draws them all with a
 * single batch command. Adding a sprite appends its subtree's quads at the end of the atlas.
 * Removing one takes them out and shifts the later atlas indices down. The invariant that
 * descendant i is quad i holds through every step. sortAllChildren sorts by z, then walks the tree
 * in drawing order and hands out consecutive indices, swapping quads and descendant slots as it
 * goes. At draw time each child's updateTransform writes dirty quads into the atlas before the
 * command is queued.
 */
#include "ember/graphics/sprites/SpriteBatchNode.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace ember {
SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return initAndAutorelease(new (std::nothrow) SpriteBatchNode(), &SpriteBatchNode::initWithTexture,
                              texture, capacity);
}

SpriteBatchNode::~SpriteBatchNode() {
    // The descendants are still alive (the child lists release them after
    // this body); detached now, they no longer reach the atlas.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
    descendants_.clear();
    safeRelease(textureAtlas_);
}

std::string SpriteBatchNode::getDescription() const {
    // The fixed text is 26 characters and an int adds at most 11, so 48 bytes always hold the
    // whole description.
    char text[48];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", tag_);
    return text;
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) {
        log("SpriteBatchNode: cannot draw without a texture");
        return false;
    }
    blendFunc_ =
        texture->hasPremultipliedAlpha() ? BlendFunc::PREMULTIPLIED_ALPHA : BlendFunc::STRAIGHT_ALPHA;
    // For example, capacity 0 becomes 29 quads.
    if (capacity == 0) capacity = DEFAULT_CAPACITY;
    auto* atlas = new (std::nothrow) TextureAtlas();
    // On failure the partly made atlas is released and any previous textureAtlas_ stays untouched.
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        log("SpriteBatchNode: cannot make an atlas of %ld quads", static_cast<long>(capacity));
        if (atlas) atlas->release();
        return false;
    }
    // The old atlas is released only after the new one is ready, so a failed re-init keeps the
    // batch drawable.
    safeRelease(textureAtlas_);
    textureAtlas_ = atlas;
    // Besides the blend function, this sets opacityModifyRGB to match the texture.
    updateBlendFunc();
    children_.reserve(capacity);
    descendants_.reserve(static_cast<size_t>(capacity));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::init() {
    // The empty texture is autoreleased here. Capacity 0 then selects DEFAULT_CAPACITY.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

Texture2D* SpriteBatchNode::getTexture() const {
    return textureAtlas_ ? textureAtlas_->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    // A batch whose init failed has no atlas, so setting a texture does nothing.
    if (!textureAtlas_) return;
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    const Texture2D* texture = getTexture();
    // A null texture counts as straight alpha.
    if (texture && texture->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(false);
    }
}

// Children

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // A null child passes this check and is left to Node::addChild.
    if (child && !sprite) {
        log("SpriteBatchNode: only sprites can be children");
        return;
    }
    Node::addChild(child, localZOrder, tag);
    // Quads are appended only when Node actually made this node the parent, so an add that Node
    // refused leaves the atlas untouched.
    if (sprite && sprite->getParent() == this) appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (child && !sprite) {
        log("SpriteBatchNode: only sprites can be children");
        return;
    }
    Node::addChild(child, localZOrder, name);
    if (sprite && sprite->getParent() == this) appendChild(sprite);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    // The atlas is cleaned before Node::removeChild, while the sprite is still attached and its
    // children and index can still be read.
    if (!child || child->getParent() != this) return;
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Sprites are detached while descendants_ still lists them. The atlas is then emptied at once
    // instead of quad by quad.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    descendants_.clear();
    if (textureAtlas_) textureAtlas_->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    // An unchanged z returns early, so no reorder is marked.
    if (!child || child->getLocalZOrder() == localZOrder) return;
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::sortAllChildren() {
    if (!reorderChildDirty_) return;
    // Stable: arrival stamps are reset to 0 below, so ties must keep order.
    std::stable_sort(children_.begin(), children_.end(), nodeComparisonLess);
    if (!children_.empty()) {
        // Subtrees are sorted first, so updateAtlasIndex can rely on each sprite's children being
        // in z order. For example, child A with children B (z -1) and C (z 2) gives B 0, A 1, C 2.
        for (Node* child : children_)
            child->sortAllChildren();
        ssize_t index = 0;
        for (Node* child : children_) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(sprite, &index);
        }
    }
    reorderChildDirty_ = false;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* index) {
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        takeAtlasIndex(sprite, index);
        return;
    }
    // Children below z 0 are drawn before their parent, the rest after it.
    bool needsIndex = true;
    // The children are sorted, so a first child at z 0 or above means none are negative and the
    // parent comes first.
    if (children.at(0)->getLocalZOrder() >= 0) {
        takeAtlasIndex(sprite, index);
        needsIndex = false;
    }
    for (Node* node : children) {
        auto* child = dynamic_cast<Sprite*>(node);
        if (!child) continue;
        // The parent's index goes just before its first child with a non-negative z.
        if (needsIndex && child->getLocalZOrder() >= 0) {
            takeAtlasIndex(sprite, index);
            needsIndex = false;
        }
        updateAtlasIndex(child, index);
    }
    // When every child is negative, the parent follows them all.
    if (needsIndex) takeAtlasIndex(sprite, index);
}

void SpriteBatchNode::takeAtlasIndex(Sprite* sprite, ssize_t* index) {
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*index);
    sprite->setOrderOfArrival(0);
    // For example, a sprite moving from 5 to 2: quads 2 and 5 are exchanged, the sprite that held
    // 2 gets index 5, and the two slots are swapped, so descendant 2 is this sprite.
    if (oldIndex != *index) swap(oldIndex, *index);
    ++*index;
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const auto count = static_cast<ssize_t>(descendants_.size());
    // Both indices must lie inside descendants_ and inside the atlas's quads. Otherwise nothing is
    // swapped.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= textureAtlas_->getTotalQuads() || newIndex >= textureAtlas_->getTotalQuads()) {
        log("SpriteBatchNode: cannot swap atlas indices %ld and %ld", static_cast<long>(oldIndex),
            static_cast<long>(newIndex));
        return;
    }
    ColorTexQuad* quads = textureAtlas_->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    descendants_[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(descendants_[static_cast<size_t>(oldIndex)], descendants_[static_cast<size_t>(newIndex)]);
}

// Atlas bookkeeping

bool SpriteBatchNode::increaseAtlasCapacity() {
    // The atlas always grows by at least one quad. For example, 29 becomes (116 + 4) / 3 = 40, and
    // 0 becomes 1.
    const ssize_t capacity = (textureAtlas_->getCapacity() * 4 + 4) / 3;
    if (!textureAtlas_->resizeCapacity(capacity)) {
        log("SpriteBatchNode: cannot grow the atlas to %ld quads", static_cast<long>(capacity));
        return false;
    }
    return true;
}

void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite || !textureAtlas_) return;
    // The sprite sits at the end for now; the next sort renumbers it in drawing order.
    reorderChildDirty_ = true;
    // If the atlas is full and cannot grow, the sprite is neither batched nor listed.
    if (textureAtlas_->getTotalQuads() == textureAtlas_->getCapacity() && !increaseAtlasCapacity()) return;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    descendants_.push_back(sprite);
    // The new slot equals the atlas's quad count before the insert, which keeps descendant i at
    // quad i.
    const auto index = static_cast<ssize_t>(descendants_.size() - 1);
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(&sprite->getQuad(), index);
    // Sprite children follow their parent, so a subtree is appended depth-first.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendChild(childSprite);
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite) return;
    if (sprite->getBatchNode() != this) {
        log("SpriteBatchNode: %s is not drawn by this batch", sprite->getDescription().c_str());
        return;
    }
    const ssize_t index = sprite->getAtlasIndex();
    if (index >= 0 && index < textureAtlas_->getTotalQuads()) textureAtlas_->removeQuadAtIndex(index);
    sprite->setBatchNode(nullptr);

    // The later descendants drop by one, matching the quads that removeQuadAtIndex shifted down.
    auto found = std::find(descendants_.begin(), descendants_.end(), sprite);
    if (found != descendants_.end()) {
        for (auto later = found + 1; later != descendants_.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        descendants_.erase(found);
    }
    // Children are removed after their parent, so the indices they are looked up by have already
    // been shifted.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite || !textureAtlas_ || index < 0) return;
    // Grows until index is within capacity and there is room for one more quad.
    while (index >= textureAtlas_->getCapacity() ||
           textureAtlas_->getTotalQuads() == textureAtlas_->getCapacity()) {
        if (!increaseAtlasCapacity()) return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    // Marked dirty, the quad is recomputed in batch space and written to the atlas right away.
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
    if (!child) return this;
    // Inserting before the first descendant whose index is at least z keeps descendants_ ordered
    // by atlas index.
    child->setAtlasIndex(z);
    auto at = std::find_if(descendants_.begin(), descendants_.end(),
                           [z](const Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    descendants_.insert(at, child);
    Node::addChild(child, z, tag);
    // Clears the reorder mark, so the next sortAllChildren returns early and keeps the caller's
    // indices.
    reorderBatch(false);
    return this;
}

// Drawing

bool SpriteBatchNode::prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
    // The camera test comes first; a batch its camera does not see skips Node's steps entirely.
    return isVisitableByVisitingCamera() && Node::prepareVisit(parentTransform, parentFlags, flags);
}

void SpriteBatchNode::visitContents(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    // Draws under the model-view matrix that Node's visit steps left.
    draw(renderer, modelViewTransform_, flags);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !textureAtlas_ || textureAtlas_->getTotalQuads() == 0) return;
    // Each direct child writes its dirty quads, and its subtree's, into the atlas before the
    // command reads it.
    for (Node* child : children_)
        child->updateTransform();
    batchCommand_.init(globalZOrder_, getGLProgram(), blendFunc_, textureAtlas_, transform, flags);
    renderer->addCommand(&batchCommand_);
}

} // namespace ember
