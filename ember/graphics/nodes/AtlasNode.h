#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Color.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/sprites/TextureProtocol.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ember {

class Texture2D;
class TextureAtlas;

// Draws a grid of equally sized items cut from one texture, through a
// texture atlas whose quads subclasses fill (updateAtlasValues), with one
// quad command. Item sizes are in points, or in texture pixels when the
// content scale factor is ignored.
class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased; null when initialisation fails.
    static AtlasNode* create(const std::string& tileFile, int itemWidth, int itemHeight, int itemsToRender);
    static AtlasNode* createWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    ~AtlasNode() override;

    // False for an item size that is not positive, a negative item count, a
    // null texture, or an atlas that cannot be made. No items is an empty node.
    virtual bool initWithTileFile(const std::string& tileFile, int itemWidth, int itemHeight,
                                  int itemsToRender);
    virtual bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    // Fills the atlas's quads; empty here.
    virtual void updateAtlasValues() {}

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    // Quads drawn: at most the quads the atlas holds.
    ssize_t getQuadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(ssize_t quadsToDraw) { quadsToDraw_ = quadsToDraw; }
    int getItemsPerRow() const { return itemsPerRow_; }
    int getItemsPerColumn() const { return itemsPerColumn_; }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }

    void setIgnoreContentScaleFactor(bool ignore) { ignoreContentScaleFactor_ = ignore; }

    // The plain colour when opacity modifies RGB, else the node's.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    AtlasNode() = default;

    void calculateMaxItems();
    void updateBlendFunc();

    int itemsPerRow_ = 0;
    int itemsPerColumn_ = 0;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    Color3B colorUnmodified_ = Color3B::WHITE;
    TextureAtlas* textureAtlas_ = nullptr; // retained
    bool opacityModifyRGB_ = true;
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    ssize_t quadsToDraw_ = 0;
    bool ignoreContentScaleFactor_ = false;
    QuadCommand quadCommand_;
};

} // namespace ember
