/*
 * Drives TextureAtlas through a GL-backed fixture. A fresh atlas of capacity 4 holds quads that
 * the tests tell apart by the x of the first vertex. The tests cover how update, insert and remove
 * shift quads and refuse bad indices, how the total is clamped to the capacity, and resizing. They
 * also cover drawing, counted through the renderer's statistics, and how the atlas retains and
 * releases its texture.
 */
#include "ember/graphics/textures/TextureAtlas.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/Texture2D.h"
#include "tests/support/GLFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

// A quad told apart by the x of its first vertex.
ColorTexQuad quadMarked(float mark) {
    ColorTexQuad quad;
    quad.topLeft.position.x = mark;
    return quad;
}

class TextureAtlasTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // When the GL fixture skipped the test, no texture or atlas is made and both pointers stay
        // null.
        if (IsSkipped()) return;
        texture_ = new Texture2D();
        atlas_ = new TextureAtlas();
        ASSERT_TRUE(atlas_->initWithTexture(texture_, 4));
    }

    void TearDown() override {
        safeRelease(atlas_);
        safeRelease(texture_);
    }

    std::vector<float> marks() const {
        std::vector<float> out;
        for (ssize_t i = 0; i < atlas_->getTotalQuads(); ++i) {
            out.push_back(atlas_->getQuads()[i].topLeft.position.x);
        }
        return out;
    }

    // Appends by updating at the current total, relying on an update one past the total to grow
    // it.
    void fill(std::initializer_list<float> values) {
        for (float value : values) {
            const ColorTexQuad quad = quadMarked(value);
            atlas_->updateQuad(&quad, atlas_->getTotalQuads());
        }
    }

    Texture2D* texture_ = nullptr;
    TextureAtlas* atlas_ = nullptr;
};

TEST_F(TextureAtlasTest, StartsEmptyHoldingItsTexture) {
    EXPECT_EQ(atlas_->getTotalQuads(), 0);
    EXPECT_EQ(atlas_->getCapacity(), 4);
    EXPECT_EQ(atlas_->getTexture(), texture_);
    // Two references: the one the fixture got from new and the one the atlas took.
    EXPECT_EQ(texture_->getReferenceCount(), 2u);
    EXPECT_TRUE(atlas_->isDirty());
    EXPECT_EQ(atlas_->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

TEST_F(TextureAtlasTest, UpdateBeyondTheTotalExtendsIt) {
    const ColorTexQuad quad = quadMarked(5);
    // Updating index 2 of an empty atlas sets the total to 3.
    atlas_->updateQuad(&quad, 2);
    EXPECT_EQ(atlas_->getTotalQuads(), 3);
    EXPECT_EQ(atlas_->getQuads()[2].topLeft.position.x, 5);
}

TEST_F(TextureAtlasTest, InsertAtTheFrontMovesEveryQuadUp) {
    fill({1, 2, 3});
    const ColorTexQuad quad = quadMarked(9);
    atlas_->insertQuad(&quad, 0);
    EXPECT_EQ(marks(), (std::vector<float>{9, 1, 2, 3}));
}

TEST_F(TextureAtlasTest, InsertOfAQuadFromTheAtlasItselfCopiesItsOldValue) {
    fill({1, 2, 3});
    // Quad 2 holds 3. Had the insert shifted first, that address would hold 2, so the result 3, 1,
    // 2, 3 shows the value is copied before the quads move.
    atlas_->insertQuad(&atlas_->getQuads()[2], 0);
    EXPECT_EQ(marks(), (std::vector<float>{3, 1, 2, 3}));
}

TEST_F(TextureAtlasTest, RemoveMovesTheFollowingQuadsDown) {
    fill({1, 2, 3});
    atlas_->removeQuadAtIndex(0);
    EXPECT_EQ(marks(), (std::vector<float>{2, 3}));
    atlas_->removeQuadAtIndex(1); // the last: nothing moves
    EXPECT_EQ(marks(), (std::vector<float>{2}));
}

TEST_F(TextureAtlasTest, IndicesOutsideTheQuadsAreRefusedWithoutTouchingThem) {
    fill({1, 2, 3, 4});
    const ColorTexQuad quad = quadMarked(9);
    // Each call in this block uses an index outside the quads or targets a full atlas, and must
    // change nothing.
    atlas_->updateQuad(&quad, 4); // past the capacity
    atlas_->updateQuad(&quad, -1);
    atlas_->insertQuad(&quad, 0); // full
    atlas_->removeQuadAtIndex(4); // past the total
    atlas_->removeQuadAtIndex(-1);
    EXPECT_EQ(marks(), (std::vector<float>{1, 2, 3, 4}));

    atlas_->removeAllQuads();
    fill({1});
    // With one quad, index 2 lies beyond the total.
    atlas_->insertQuad(&quad, 2); // would leave a hole
    EXPECT_EQ(marks(), (std::vector<float>{1}));
}

TEST_F(TextureAtlasTest, TotalNeverPassesTheCapacity) {
    // The total is clamped to 0..capacity: 3 + 3 gives 4, and 4 - 10 gives 0.
    atlas_->increaseTotalQuadsWith(3);
    EXPECT_EQ(atlas_->getTotalQuads(), 3);
    atlas_->increaseTotalQuadsWith(3);
    EXPECT_EQ(atlas_->getTotalQuads(), 4);
    atlas_->increaseTotalQuadsWith(-10);
    EXPECT_EQ(atlas_->getTotalQuads(), 0);
}

TEST_F(TextureAtlasTest, ResizeKeepsTheQuadsThatFit) {
    fill({1, 2, 3});
    ASSERT_TRUE(atlas_->resizeCapacity(2));
    EXPECT_EQ(atlas_->getCapacity(), 2);
    EXPECT_EQ(marks(), (std::vector<float>{1, 2}));

    ASSERT_TRUE(atlas_->resizeCapacity(6));
    EXPECT_EQ(marks(), (std::vector<float>{1, 2}));
    EXPECT_EQ(atlas_->getQuads()[5].topLeft.position.x, 0); // the new part is zeroed
    // Resizing to the current capacity succeeds, while a negative capacity fails and keeps 6.
    EXPECT_TRUE(atlas_->resizeCapacity(6));
    EXPECT_FALSE(atlas_->resizeCapacity(-1));
    EXPECT_EQ(atlas_->getCapacity(), 6);
}

TEST_F(TextureAtlasTest, DrawingCountsOneCallForTheQuadsThatExist) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    fill({1, 2, 3});
    renderer->clearDrawStats();
    // Two quads from index 1 make one batch of 12 vertices, 6 per quad, and drawing clears the
    // dirty flag.
    atlas_->drawNumberOfQuads(2, 1);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    EXPECT_FALSE(atlas_->isDirty());

    renderer->clearDrawStats();
    atlas_->drawNumberOfQuads(10, 2); // clamped to the one quad left
    atlas_->drawNumberOfQuads(1, 3);  // starts past the total: nothing
    atlas_->drawNumberOfQuads(0, 0);
    // Of the three calls, only the clamped one draws: one batch and 6 vertices for its single
    // quad.
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 6u);
}

TEST_F(TextureAtlasTest, SetTextureRetainsTheNewAndReleasesTheOld) {
    auto* other = new Texture2D();
    atlas_->setTexture(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    // The old texture keeps only the fixture's reference.
    EXPECT_EQ(texture_->getReferenceCount(), 1u);
    atlas_->setTexture(other); // assigning the same texture keeps it
    EXPECT_EQ(other->getReferenceCount(), 2u);
    other->release();
}

} // namespace
} // namespace ember
