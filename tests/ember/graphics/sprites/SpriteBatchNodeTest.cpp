/*
 * These tests exercise SpriteBatchNode's bookkeeping, which keeps an atlas of quads in step with a
 * tree of sprites. Each test builds a batch over the fixture's 64 by 64 texture and hangs 8 by 8
 * sprites from it. expectInvariant ties the batch's descendant list to the atlas, so that
 * descendant i has atlas index i and its quad matches atlas quad i. The tests check that this
 * mapping survives creation, growth, sorting and removal. They also check that sprites are
 * detached properly when their batch goes away, and the quad contents for transforms, hiding and
 * colour.
 */
#include "ember/graphics/sprites/SpriteBatchNode.h"

#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "tests/support/SpriteFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace ember {
namespace {

class SpriteBatchNodeTest : public test::SpriteTest {
protected:
    // A skipped base SetUp returns early, so no texture is made when the fixture cannot run.
    void SetUp() override {
        test::SpriteTest::SetUp();
        if (IsSkipped()) return;
        texture_ = plainTexture("/batch", 64, 64);
        ASSERT_NE(texture_, nullptr);
    }

    // The default capacity of 0 still yields an atlas of 29 quads, while -1 is refused, as the
    // first two tests show.
    SpriteBatchNode* batch(ssize_t capacity = 0) {
        return SpriteBatchNode::createWithTexture(texture_, capacity);
    }
    // Every sprite uses an 8 by 8 rect, so an unbatched quad's top-right corner sits at (8, 8, 0).
    Sprite* sprite() { return Sprite::createWithTexture(texture_, Rect(0, 0, 8, 8)); }

    // Descendant i has atlas index i and its quad is atlas quad i.
    static void expectInvariant(const SpriteBatchNode* node) {
        // The size ASSERT stops the loop from reading atlas quads past the end. memcmp then
        // compares the whole quad, so position, colour and texture coordinates must all match.
        const auto& descendants = node->getDescendants();
        ASSERT_EQ(static_cast<ssize_t>(descendants.size()), node->getTextureAtlas()->getTotalQuads());
        for (size_t i = 0; i < descendants.size(); ++i) {
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i));
            EXPECT_EQ(std::memcmp(&descendants[i]->getQuad(), &node->getTextureAtlas()->getQuads()[i],
                                  sizeof(ColorTexQuad)),
                      0)
                << "quad " << i;
        }
    }

    // Answers a copy of the descendant list, in the batch's current atlas order.
    static std::vector<Sprite*> order(const SpriteBatchNode* node) { return node->getDescendants(); }

    Texture2D* texture_ = nullptr;
};

TEST_F(SpriteBatchNodeTest, NeedsATexture) {
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture_, -1), nullptr);
    SpriteBatchNode* node = batch();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTexture(), texture_);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    EXPECT_EQ(node->getDescription(), "<SpriteBatchNode | tag = -1>");
}

// The expected capacities fit (capacity + 1) * 4 / 3 in integers. The 30th sprite grows 29 to
// (29+1)*4/3 = 40, and the 41st grows 40 to (40+1)*4/3 = 54.
TEST_F(SpriteBatchNodeTest, AtlasGrowsByAboutAThird) {
    SpriteBatchNode* node = batch(0);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 29);
    std::vector<ssize_t> capacities;
    for (int i = 0; i < 41; ++i) {
        node->addChild(sprite());
        capacities.push_back(node->getTextureAtlas()->getCapacity());
    }
    EXPECT_EQ(capacities[28], 29);
    EXPECT_EQ(capacities[29], 40);
    EXPECT_EQ(capacities[39], 40);
    EXPECT_EQ(capacities[40], 54);
    expectInvariant(node);
}

// front is added before behind, yet sorting places the z -1 child before its parent and the z 1
// child after it.
TEST_F(SpriteBatchNodeTest, SortPutsEachSpriteBetweenItsNegativeAndOtherChildren) {
    SpriteBatchNode* node = batch();
    Sprite* parent = sprite();
    Sprite* behind = sprite();
    Sprite* front = sprite();
    node->addChild(parent);
    parent->addChild(front, 1);
    parent->addChild(behind, -1);
    node->sortAllChildren();
    EXPECT_EQ(order(node), (std::vector<Sprite*>{behind, parent, front}));
    expectInvariant(node);
}

TEST_F(SpriteBatchNodeTest, SortKeepsTheAtlasInDrawingOrderForAnyTree) {
    // A fixed seed makes all 20 random trees the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> z(-2, 2);
    for (int round = 0; round < 20; ++round) {
        SpriteBatchNode* node = batch();
        std::vector<Node*> parents{node};
        // Each new sprite is hung from the batch or from any earlier sprite, with z from -2 to 2,
        // giving trees of varied depth.
        for (int i = 0; i < 25; ++i) {
            Sprite* child = sprite();
            // Giving each sprite a distinct red value makes quads differ, so the memcmp in
            // expectInvariant can tell a misplaced quad apart.
            child->setColor(Color3B(static_cast<uint8_t>(i), 0, 0)); // tells quads apart
            parents[random() % parents.size()]->addChild(child, z(random));
            parents.push_back(child);
        }
        node->sortAllChildren();
        expectInvariant(node);
        // The atlas order is a depth-first walk: children below 0, the sprite, the rest.
        std::vector<Sprite*> walk;
        // drawn starts true for the batch, so it never enters the walk. A sprite is pushed before
        // its first child with z of at least 0, or after all its children if none has one. This
        // relies on getChildren already being sorted by sortAllChildren.
        std::function<void(Node*)> visit = [&](Node* n) {
            bool drawn = n == node;
            for (Node* child : n->getChildren()) {
                if (!drawn && child->getLocalZOrder() >= 0) {
                    walk.push_back(static_cast<Sprite*>(n));
                    drawn = true;
                }
                visit(child);
            }
            if (!drawn) walk.push_back(static_cast<Sprite*>(n));
        };
        visit(node);
        EXPECT_EQ(order(node), walk) << "round " << round;
        endFrame();
    }
}

// With equal z, a and b keep their insertion order; once a is raised to z 1, the next sort places
// it after b.
TEST_F(SpriteBatchNodeTest, ChangingALocalZReordersTheAtlasAtTheNextSort) {
    SpriteBatchNode* node = batch();
    Sprite* a = sprite();
    Sprite* b = sprite();
    node->addChild(a);
    node->addChild(b);
    node->sortAllChildren();
    EXPECT_EQ(order(node), (std::vector<Sprite*>{a, b}));
    a->setLocalZOrder(1);
    node->sortAllChildren();
    EXPECT_EQ(order(node), (std::vector<Sprite*>{b, a}));
    expectInvariant(node);
}

// Before removal the indices are first 0, parent 1, grandchild 2 and last 3. Removing parent drops
// two quads, moving last to 1, and removing first then moves it to 0.
TEST_F(SpriteBatchNodeTest, RemovingASpriteTakesItsSubtreeAndRenumbersTheRest) {
    SpriteBatchNode* node = batch();
    Sprite* first = sprite();
    Sprite* parent = sprite();
    Sprite* grandchild = sprite();
    Sprite* last = sprite();
    node->addChild(first);
    node->addChild(parent);
    parent->addChild(grandchild, 1);
    node->addChild(last);
    node->sortAllChildren();
    ASSERT_EQ(last->getAtlasIndex(), 3);

    node->removeChild(parent, true);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(last->getAtlasIndex(), 1);
    EXPECT_EQ(order(node), (std::vector<Sprite*>{first, last}));

    node->removeChild(first, true);
    EXPECT_EQ(last->getAtlasIndex(), 0);
    expectInvariant(node);
}

// Removing a sprite with no atlas index, or one owned by another batch, leaves both atlases at one
// quad each. removeChild on nodes that are not children changes nothing.
TEST_F(SpriteBatchNodeTest, SpritesItDoesNotDrawAreNotRemovedFromItsAtlas) {
    SpriteBatchNode* node = batch();
    SpriteBatchNode* other = batch();
    Sprite* mine = sprite();
    Sprite* theirs = sprite();
    node->addChild(mine);
    other->addChild(theirs);
    Sprite* loose = sprite(); // atlas index -1

    node->removeSpriteFromAtlas(loose);
    node->removeSpriteFromAtlas(theirs);
    node->removeChild(theirs, true);
    mine->removeChild(theirs, true); // not its child
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(other->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(theirs->getBatchNode(), other);
    EXPECT_EQ(theirs->getParent(), other);
    expectInvariant(node);
    expectInvariant(other);
}

TEST_F(SpriteBatchNodeTest, OnlySpritesAreTaken) {
    SpriteBatchNode* node = batch();
    Sprite* member = sprite();
    node->addChild(member);
    // A Node that is not a Sprite is refused both by the batch and by a batched sprite, so it
    // keeps no parent and both child counts stay as they were.
    struct Plain : Node {};
    Node* plain = new Plain();
    plain->autorelease();
    node->addChild(plain);
    member->addChild(plain);
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 1);
    EXPECT_EQ(member->getChildrenCount(), 0);
    expectInvariant(node);
}

// The batch and both sprites are retained so that node->release() frees the batch while the
// sprites still live.
TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheirBatchDrawByThemselvesAgain) {
    SpriteBatchNode* node = batch();
    node->retain();
    Sprite* survivor = sprite();
    Sprite* child = sprite();
    survivor->retain();
    child->retain();
    node->addChild(survivor);
    survivor->addChild(child);
    endFrame();
    node->release(); // frees the atlas

    EXPECT_EQ(survivor->getBatchNode(), nullptr);
    EXPECT_EQ(survivor->getTextureAtlas(), nullptr);
    EXPECT_EQ(child->getAtlasIndex(), -1);
    // After the batch is gone, these setters must update the sprites' own quads rather than the
    // atlas.
    survivor->setColor(Color3B(10, 20, 30)); // must not write to the freed atlas
    child->setOpacity(7);
    EXPECT_EQ(survivor->getQuad().topRight.position, Vec3(8, 8, 0)); // back in node space
    child->release();
    survivor->release();
}

// updateTransform writes the quad without drawing. Each expected corner is its offset from the
// rect's centre (10, 5), turned 90 degrees clockwise and added to (100, 50). For example,
// bottom-left (-10, -5) becomes (-5, 10), giving (95, 60).
TEST_F(SpriteBatchNodeTest, BatchedQuadsAreInBatchSpace) {
    SpriteBatchNode* node = batch();
    Sprite* child = Sprite::createWithTexture(texture_, Rect(0, 0, 20, 10));
    node->addChild(child);
    child->setPosition(Vec2(100, 50));
    child->setRotation(90);
    child->updateTransform();
    const ColorTexQuad& q = node->getTextureAtlas()->getQuads()[0];
    // The tolerance absorbs floating-point error from the rotation.
    auto near = [](const Vec3& got, float x, float y) {
        return std::fabs(got.x - x) < 1e-4f && std::fabs(got.y - y) < 1e-4f;
    };
    EXPECT_TRUE(near(q.bottomLeft.position, 95, 60));
    EXPECT_TRUE(near(q.bottomRight.position, 95, 40));
    EXPECT_TRUE(near(q.topLeft.position, 105, 60));
    EXPECT_TRUE(near(q.topRight.position, 105, 40));
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesAndTheirChildrenGetEmptyQuads) {
    SpriteBatchNode* node = batch();
    Sprite* parent = sprite();
    Sprite* child = sprite();
    node->addChild(parent);
    parent->addChild(child);
    child->setPosition(Vec2(30, 30));
    node->updateTransform();
    const ColorTexQuad* quads = node->getTextureAtlas()->getQuads();
    ASSERT_EQ(quads[1].topRight.position, Vec3(30, 30, 0));

    // Hiding the parent zeroes every corner of both its quad and its child's, and showing it again
    // restores the child's position.
    parent->setVisible(false);
    node->updateTransform();
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(test::corner(quads[i], c).position, Vec3(0, 0, 0)) << i;
    }
    parent->setVisible(true);
    node->updateTransform();
    EXPECT_EQ(quads[1].topRight.position, Vec3(30, 30, 0));
}

TEST_F(SpriteBatchNodeTest, ColourChangesReachTheAtlasAtOnce) {
    SpriteBatchNode* node = batch();
    Sprite* member = sprite();
    node->addChild(member);
    member->setColor(Color3B(10, 20, 30));
    // The colour reaches the atlas without any updateTransform, with alpha 255 from full opacity.
    EXPECT_EQ(node->getTextureAtlas()->getQuads()[0].bottomLeft.color, Color4B(10, 20, 30, 255));
}

TEST_F(SpriteBatchNodeTest, RemovingAllChildrenEmptiesTheAtlas) {
    SpriteBatchNode* node = batch();
    Sprite* parent = sprite();
    Sprite* child = sprite();
    node->addChild(parent);
    parent->addChild(child);
    // child is retained so that it can still be checked after removal with cleanup.
    child->retain();
    node->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(node->getDescendants().empty());
    EXPECT_EQ(child->getBatchNode(), nullptr);
    child->release();
}

// Capacity 2 makes the third insertion grow the atlas.
TEST_F(SpriteBatchNodeTest, LabelEntryPointsPlaceQuadsAtGivenIndices) {
    SpriteBatchNode* node = batch(2);
    Sprite* letter = sprite();
    letter->retain();
    node->insertQuadFromSprite(letter, 0);
    node->insertQuadFromSprite(sprite(), 1);
    node->insertQuadFromSprite(sprite(), 2); // grows past the capacity of 2
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_GE(node->getTextureAtlas()->getCapacity(), 3);
    EXPECT_EQ(letter->getBatchNode(), node);
    EXPECT_EQ(letter->getAtlasIndex(), 0);

    Sprite* second = sprite();
    Sprite* first = sprite();
    // Quads inserted with insertQuadFromSprite do not enter the descendant list. Sprites added
    // without a quad are ordered by their second argument, not by the order in which they were
    // added.
    node->addSpriteWithoutQuad(second, 2, 0);
    node->addSpriteWithoutQuad(first, 1, 0);
    EXPECT_EQ(order(node), (std::vector<Sprite*>{first, second}));
    EXPECT_EQ(second->getParent(), node);
    letter->release();
}

} // namespace
} // namespace ember
