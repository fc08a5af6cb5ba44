/*
 * Draws LabelAtlas labels, which map each byte of their string to one fixed-size cell of a
 * texture. The grid image gives each cell its own colour. The fixture writes that image, loads it
 * through the director's texture cache and builds labels with 8 × 16 cells. Tests check rendered
 * pixels against cellColour, texture coordinates and positions of the quads in the label's texture
 * atlas, vertex colours under opacity, refused inits and the description string.
 */
#include "ember/text/LabelAtlas.h"

#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace ember {
namespace {

// Character-grid labels over a 40 x 32 image of 8 x 16 cells: five a row, two
// rows, each cell one solid colour of its own.
class LabelAtlasGridTest : public test::TextTest {
protected:
    static constexpr int kCellWidth = 8, kCellHeight = 16, kColumns = 5;

    // Over the image's ten cells, red alone runs from 30 to 210 in steps of 20, so no two cells
    // share a colour. Cell 0 is (30, 250, 40) and cell 9 is (210, 52, 200).
    static Color4B cellColour(int cell) {
        return Color4B(static_cast<uint8_t>(30 + 20 * cell), static_cast<uint8_t>(250 - 22 * cell),
                       static_cast<uint8_t>(cell % 2 ? 200 : 40), 255);
    }

    Texture2D* grid() {
        // A pixel's cell is its row times five plus its column: pixel (17, 20) is in row 1, column
        // 2, so it belongs to cell 7.
        const std::string path = writePng("grid.png", 40, 32, [](int x, int y) {
            return cellColour(y / kCellHeight * kColumns + x / kCellWidth);
        });
        return director()->getTextureCache()->addImage(path);
    }

    // startChar is the byte drawn from cell 0; the grid image is written and loaded again for each
    // label.
    LabelAtlas* label(const std::string& text, int startChar = '0') {
        LabelAtlas* label = LabelAtlas::create();
        EXPECT_TRUE(label->initWithString(text, grid(), kCellWidth, kCellHeight, startChar));
        return label;
    }
};

TEST_F(LabelAtlasGridTest, EachByteDrawsItsCellSideBySide) {
    LabelAtlas* digits = label("");
    // Longer than the atlas made for the first text: it grows.
    digits->setString("9081726354");
    digits->setPosition(Vec2(20, 100));
    render(digits);
    saveWindow("label-atlas-grid");

    // Ten bytes of 8-pixel cells: 10 × 8 = 80 wide, one cell high.
    EXPECT_EQ(digits->getContentSize(), Size(80, 16));
    EXPECT_EQ(digits->getQuadsToDraw(), 10);
    const std::string text = digits->getString();
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = 20 + static_cast<int>(i) * kCellWidth;
        // Byte i is drawn at x = 20 + 8i and must show the cell of its digit, so '9' draws cell 9.
        const Color4B want = cellColour(text[i] - '0');
        // Every pixel of the cell's box, and nothing beside the label.
        EXPECT_EQ(countPixels(x, 100, x + kCellWidth, 116, [&](const Color4B& p) { return p == want; }),
                  kCellWidth * kCellHeight)
            << "byte " << i << " '" << text[i] << "'";
    }
    // All lit pixels in the window fall in the label's box from (20, 100) to (100, 116).
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, lit), countPixels(20, 100, 100, 116, lit));
}

// The cell is (byte - start) taken modulo 256; columns wrap at five.
TEST_F(LabelAtlasGridTest, QuadsTakeTheirCellsTextureCoordinates) {
    struct Case {
        int start;
        std::string text;
        std::vector<std::pair<int, int>> cells; // column, row
    };
    const Case cases[] = {
        {'0', "10", {{1, 0}, {0, 0}}},
        {'0', "/", {{0, 51}}},    // 47 - 48 = 255
        {'0', "\x7f", {{4, 15}}}, // 79
        {200, "A", {{1, 24}}},    // 65 - 200 = 121
        {-3, "a", {{0, 20}}},     // 97 + 3 = 100
        {'0',
         "\xff"
         "5",
         {{2, 41}, {0, 1}}}, // 255 - 48 = 207, then 5
        // Starts at the int limits wrap as any other.
        {INT_MIN, "A", {{0, 13}}},       // 65 + 2^31 = 65
        {INT_MIN + 1, "\x01", {{0, 0}}}, // 2^31 = 0
        {INT_MAX, "A", {{1, 13}}},       // 66 - 2^31 = 66
    };
    for (const Case& c : cases) {
        LabelAtlas* atlas = label(c.text, c.start);
        ASSERT_EQ(atlas->getQuadsToDraw(), static_cast<ssize_t>(c.cells.size())) << c.text;
        const ColorTexQuad* quads = atlas->getTextureAtlas()->getQuads();
        for (size_t i = 0; i < c.cells.size(); ++i) {
            // The cell's column is cell mod 5 and its row is cell / 5, so 79 gives column 4, row
            // 15. Texture coordinates are column × 8 / 40 and row × 16 / 32, so each cell spans
            // 0.2 in u and 0.5 in v. Quad i spans x from 8i to 8i + 8 and y from 0 to 16.
            const float left = c.cells[i].first * 8 / 40.0f, top = c.cells[i].second * 16 / 32.0f;
            const ColorTexQuad& q = quads[i];
            EXPECT_FLOAT_EQ(q.topLeft.texCoord.u, left) << c.text << " byte " << i;
            EXPECT_FLOAT_EQ(q.topLeft.texCoord.v, top) << c.text << " byte " << i;
            EXPECT_FLOAT_EQ(q.bottomRight.texCoord.u, left + 0.2f) << c.text << " byte " << i;
            EXPECT_FLOAT_EQ(q.bottomRight.texCoord.v, top + 0.5f) << c.text << " byte " << i;
            EXPECT_EQ(q.bottomLeft.position, Vec3(8.0f * static_cast<float>(i), 0, 0)) << c.text;
            EXPECT_EQ(q.topRight.position, Vec3(8.0f * static_cast<float>(i + 1), 16, 0)) << c.text;
        }
    }
}

TEST_F(LabelAtlasGridTest, AnEmptyStringDrawsNothing) {
    LabelAtlas* empty = label("12");
    empty->setString("");
    render(empty);
    // An emptied label keeps the cell height, reports zero width, and makes the renderer issue no
    // batch.
    EXPECT_EQ(empty->getContentSize(), Size(0, 16));
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 0u);
    EXPECT_EQ(countPixels(0, 0, kSide, kSide, lit), 0);
}

// A half-transparent label's colour is premultiplied once by its opacity, as
// its texture's texels are: over black it shows at half strength, not a
// quarter.
TEST_F(LabelAtlasGridTest, OpacityScalesTheColourOnce) {
    LabelAtlas* zero = label("0");
    ASSERT_TRUE(zero->isOpacityModifyRGB());
    zero->setOpacity(128);
    zero->setColor(Color3B(255, 128, 0));
    // setColor stores the colour as given; only the vertex colours are premultiplied: 255 × 128 /
    // 255 = 128 and 128 × 128 / 255 ≈ 64, with alpha 128.
    EXPECT_EQ(zero->getColor(), Color3B(255, 128, 0));
    const ColorTexQuad& quad = zero->getTextureAtlas()->getQuads()[0];
    for (const ColorTexVertex* v : {&quad.topLeft, &quad.bottomLeft, &quad.topRight, &quad.bottomRight})
        EXPECT_EQ(v->color, Color4B(128, 64, 0, 128));

    zero->setColor(Color3B::WHITE);
    zero->setPosition(Vec2(10, 10));
    render(zero);
    const Color4B texel = cellColour(0);
    // Pixel (14, 18) lies inside cell 0 drawn at (10, 10). Its texel (30, 250, 40) should show as
    // about (15, 125, 20).
    const Color4B drawn = pixel(14, 18);
    EXPECT_NEAR(drawn.r, texel.r * 128 / 255, 1);
    EXPECT_NEAR(drawn.g, texel.g * 128 / 255, 1);
    EXPECT_NEAR(drawn.b, texel.b * 128 / 255, 1);
}

TEST_F(LabelAtlasGridTest, RefusesWhatCannotBeAGrid) {
    Texture2D* texture = grid();
    struct Case {
        Texture2D* texture;
        int width, height;
    };
    // A null texture and zero or negative cell sizes are each refused, and a later setString on
    // the refused label must still draw nothing.
    const Case cases[] = {{nullptr, 8, 16}, {texture, 0, 16}, {texture, 8, 0}, {texture, -8, 16}};
    for (const Case& c : cases) {
        LabelAtlas* refused = LabelAtlas::create();
        EXPECT_FALSE(refused->initWithString("12", c.texture, c.width, c.height, '0'))
            << c.width << " x " << c.height;
        refused->setString("345");
        render(refused);
        EXPECT_EQ(countPixels(0, 0, kSide, kSide, lit), 0);
    }
}

TEST_F(LabelAtlasGridTest, DescribesItselfWithItsTagAndText) {
    LabelAtlas* described = label("0042");
    described->setTag(7);
    EXPECT_EQ(described->getDescription(), "<LabelAtlas | Tag = 7, Label = '0042'>");
}

} // namespace
} // namespace ember
