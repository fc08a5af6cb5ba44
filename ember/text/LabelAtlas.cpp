/*
 * Draws a byte string as a row of fixed-size cells cut from one character-grid image, through the
 * texture atlas its AtlasNode base holds. setString stores the text, grows the atlas when it is
 * too small and calls updateAtlasValues, which writes one quad per byte. updateColor rewrites only
 * the quads' colours. Until initWithString gives the node its atlas, setString only keeps the
 * text. A factory installed once makes the director's statistics labels as this label type.
 */
#include "ember/text/LabelAtlas.h"

#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/director/StatsLabelFactory.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "ember/text/CharGrid.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace ember {
namespace {

// The vertex colour: the displayed colour, which the atlas node already
// premultiplied by the opacity when opacity modifies RGB, with the opacity.
Color4B vertexColour(const Color3B& displayed, uint8_t opacity) {
    return Color4B(displayed.r, displayed.g, displayed.b, opacity);
}

class GridStatsLabels : public StatsLabelFactory {
public:
    Node* createLabel(const std::string& text, Texture2D* texture, int cellWidth, int cellHeight,
                      int startChar) override {
        LabelAtlas* label = LabelAtlas::create();
        if (!label) return nullptr;
        // The cells are measured in the image's pixels.
        label->setIgnoreContentScaleFactor(true);
        if (!label->initWithString(text, texture, cellWidth, cellHeight, startChar)) return nullptr;
        return label;
    }

    void setString(Node* label, const std::string& text) override {
        if (auto* grid = dynamic_cast<LabelAtlas*>(label)) grid->setString(text);
    }
};

} // namespace

LabelAtlas* LabelAtlas::create() {
    return initAndAutorelease(new (std::nothrow) LabelAtlas(), &LabelAtlas::init);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The atlas starts with room for one quad per byte of the first string; setString grows it for
    // longer ones.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size())))
        return false;
    // The start code is set before setString, because updateAtlasValues maps each byte through it.
    mapStartChar_ = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    // Before init there is no atlas, so the text is only stored and no quads or content size are
    // made.
    if (!textureAtlas_) {
        string_ = label;
        return;
    }
    const auto length = static_cast<ssize_t>(label.size());
    // Room grows only for a text longer than the capacity; a shorter text reuses the quads already
    // there.
    if (length > textureAtlas_->getCapacity() && !textureAtlas_->resizeCapacity(length)) {
        // Without room for the quads nothing is drawn, rather than a stale
        // text or quads past the atlas.
        string_.clear();
        quadsToDraw_ = 0;
        setContentSize(Size(0, static_cast<float>(itemHeight_)));
        return;
    }
    string_ = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * itemWidth_), static_cast<float>(itemHeight_)));
    quadsToDraw_ = length;
}

void LabelAtlas::updateAtlasValues() {
    // A grid with no columns, or a texture with no pixels, would divide by zero below, so nothing
    // is written.
    if (itemsPerRow_ <= 0 || !textureAtlas_) return;
    Texture2D* texture = textureAtlas_->getTexture();
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;

    // Cells are given in points and the image is measured in pixels, so cell sizes are scaled
    // unless the scale factor is ignored.
    const float scale = ignoreContentScaleFactor_ ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemWidthInPixels = static_cast<float>(itemWidth_) * scale;
    const float itemHeightInPixels = static_cast<float>(itemHeight_) * scale;
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const Color4B colour = vertexColour(displayedColor_, displayedOpacity_);

    const auto length = static_cast<ssize_t>(string_.size());
    ColorTexQuad* quads = textureAtlas_->getQuads();
    for (ssize_t i = 0; i < length; ++i) {
        // With 8 cells a row, cell 10 lands at column 2, row 1.
        const auto cell = static_cast<uint8_t>(
            charGridCell(static_cast<unsigned char>(string_[static_cast<size_t>(i)]), mapStartChar_));
        const int column = cell % itemsPerRow_;
        const int row = cell / itemsPerRow_;

        // Texture coordinates are fractions of the image: a 32-pixel cell in column 2 of a
        // 256-pixel-wide image spans 0.25 to 0.375.
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;
        // Vertex positions stay in points, each cell directly right of the one before and running
        // from y 0 up to the item height.
        const float x0 = static_cast<float>(i * itemWidth_);
        const float x1 = x0 + static_cast<float>(itemWidth_);
        const auto y1 = static_cast<float>(itemHeight_);

        ColorTexQuad& quad = quads[i];
        quad.topLeft = {Vec3(x0, y1, 0), colour, TexCoord(left, top)};
        quad.bottomLeft = {Vec3(x0, 0, 0), colour, TexCoord(left, bottom)};
        quad.topRight = {Vec3(x1, y1, 0), colour, TexCoord(right, top)};
        quad.bottomRight = {Vec3(x1, 0, 0), colour, TexCoord(right, bottom)};
    }
    textureAtlas_->setDirty(true);
    if (textureAtlas_->getTotalQuads() < length)
        textureAtlas_->increaseTotalQuadsWith(length - textureAtlas_->getTotalQuads());
}

void LabelAtlas::updateColor() {
    if (!textureAtlas_) return;
    const Color4B colour = vertexColour(displayedColor_, displayedOpacity_);
    ColorTexQuad* quads = textureAtlas_->getQuads();
    // Text stored before init can be longer than the atlas, so only the quads the atlas has room
    // for are coloured.
    const auto length = std::min(static_cast<ssize_t>(string_.size()), textureAtlas_->getCapacity());
    for (ssize_t i = 0; i < length; ++i) {
        ColorTexQuad& quad = quads[i];
        quad.topLeft.color = quad.bottomLeft.color = quad.topRight.color = quad.bottomRight.color = colour;
    }
}

std::string LabelAtlas::getDescription() const {
    // The fixed part is 31 characters and an int takes at most 11, so 48 bytes hold the head with
    // its terminator.
    char head[48];
    std::snprintf(head, sizeof(head), "<LabelAtlas | Tag = %d, Label = '", tag_);
    return head + string_ + "'>";
}

void LabelAtlas::installStatsLabelFactory() {
    // A function-local static lives until exit, so the address handed to install stays valid.
    static GridStatsLabels factory;
    StatsLabelFactory::install(&factory);
}

} // namespace ember
