/*
 * Checks which item sizes and counts an atlas node accepts, how many quads it draws, and how
 * opacity folds into its colour. It builds the node on a small two-colour texture from
 * twoItemTexture, and itemQuad builds a quad that samples one 8 x 8 half of it. The drawing test
 * reads the result back through the pixel-test fixture. The item grid follows from the texture: 16
 * / 8 = 2 items per row and 8 / 8 = 1 per column.
 */
#include "ember/graphics/nodes/AtlasNode.h"

#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "tests/support/DirectorPixelTest.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace ember {
namespace {

using test::Rgba;

// A 16 x 8 texture: a red item on the left, a green one on the right.
Texture2D* twoItemTexture() {
    // Zero-filled, so blue stays 0 in every pixel; only red, green and alpha are written below.
    std::vector<unsigned char> pixels(16 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>(y * 16 + x) * 4];
            p[0] = x < 8 ? 255 : 0;
            p[1] = x < 8 ? 0 : 255;
            p[3] = 255;
        }
    }
    Image image;
    auto* texture = new (std::nothrow) Texture2D();
    if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 8, 8, false) ||
        !texture->initWithImage(&image)) {
        delete texture;
        return nullptr;
    }
    // Returned autoreleased; it lives until the current pool drains unless something retains it.
    texture->autorelease();
    return texture;
}

// Item `item` of the grid drawn as a 20 x 20 quad at (x, 0).
ColorTexQuad itemQuad(int item, float x) {
    // Each item is half the texture wide, so item 1 samples u from 0.5 to 1, the green half. v
    // runs from 1 at the bottom to 0 at the top.
    const float left = item * 0.5f;
    ColorTexQuad quad{};
    const Color4B white(255, 255, 255, 255);
    quad.bottomLeft = {Vec3(x, 0, 0), white, TexCoord(left, 1)};
    quad.bottomRight = {Vec3(x + 20, 0, 0), white, TexCoord(left + 0.5f, 1)};
    quad.topLeft = {Vec3(x, 20, 0), white, TexCoord(left, 0)};
    quad.topRight = {Vec3(x + 20, 20, 0), white, TexCoord(left + 0.5f, 0)};
    return quad;
}

class AtlasNodeTest : public test::DirectorPixelTest {};

TEST_F(AtlasNodeTest, RefusesItemSizesAndCountsThatMakeNoGrid) {
    Texture2D* texture = twoItemTexture();
    ASSERT_NE(texture, nullptr);
    struct Case {
        int width, height, items;
        bool made;
    };
    // Zero or negative sizes and negative counts are refused. Zero items and a count as large as
    // 16385 are accepted, and the grid depends only on the item size.
    const Case cases[] = {
        {8, 8, 2, true}, {0, 8, 2, false},  {8, 0, 2, false},    {-8, 8, 2, false},
        {8, 8, 0, true}, {8, 8, -1, false}, {8, 8, 16385, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.items << " items");
        AtlasNode* node = AtlasNode::createWithTexture(texture, c.width, c.height, c.items);
        EXPECT_EQ(node != nullptr, c.made);
        if (node) {
            EXPECT_EQ(node->getItemsPerRow(), 2);
            EXPECT_EQ(node->getItemsPerColumn(), 1);
        }
    }
    EXPECT_EQ(AtlasNode::createWithTexture(nullptr, 8, 8, 2), nullptr);
}

TEST_F(AtlasNodeTest, DrawsItsQuadsAndNeverMoreThanTheAtlasHolds) {
    AtlasNode* node = AtlasNode::createWithTexture(twoItemTexture(), 8, 8, 4);
    ASSERT_NE(node, nullptr);
    const ColorTexQuad quads[2] = {itemQuad(1, 10), itemQuad(0, 40)};
    node->getTextureAtlas()->updateQuad(&quads[0], 0);
    node->getTextureAtlas()->updateQuad(&quads[1], 1);
    node->setQuadsToDraw(1000); // far past the two quads the atlas holds
    Renderer* renderer = director()->getRenderer();
    renderer->clearDrawStats();
    node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    // Vertices are counted six per quad, so 12 means the 1000 asked for was held to the two quads
    // in the atlas, drawn in one batch.
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u); // two quads
    // x = 20 lies in the quad spanning 10..30, which shows item 1 (green). x = 50 lies in the one
    // spanning 40..60, which shows item 0 (red). x = 70 lies past both.
    EXPECT_EQ(pixel(20, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(50, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(70, 10), (Rgba{0, 0, 0, 0}));
}

TEST_F(AtlasNodeTest, OpacityPremultipliesThePlainColour) {
    AtlasNode* node = AtlasNode::createWithTexture(twoItemTexture(), 8, 8, 2);
    ASSERT_NE(node, nullptr);
    node->setOpacityModifyRGB(true);
    node->setOpacity(128);
    node->setColor(Color3B(255, 128, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 128, 0));
    // With premultiplying on, opacity 128 scales each channel by 128 / 255: 255 becomes 128 and
    // 128 becomes 64. getColor keeps the colour as set.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 64, 0));
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 128, 0));
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(255, 128, 0));
}

} // namespace
} // namespace ember
