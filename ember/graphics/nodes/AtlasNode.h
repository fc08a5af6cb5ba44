#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Color.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/sprites/TextureProtocol.h"

#include <cstdint>
#include <sys/types.h>

namespace ember {

class Texture2D;
class TextureAtlas;

// A grid of equally sized items cut from one texture, drawn from a texture
// atlas with one quad command. Subclasses fill the atlas's quads in
// updateAtlasValues.
class AtlasNode : public Node, public TextureProtocol {
public:
    ~AtlasNode() override;

    // Item sizes in points (texture pixels when the content scale factor is
    // ignored). False for a null texture, an item size that is not positive,
    // a negative count, or an atlas that cannot be made.
    virtual bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    virtual void updateAtlasValues() {}

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // With opacity modifying RGB the node's colour is stored premultiplied by
    // the displayed opacity, and getColor answers the colour as set.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }

    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    ssize_t getQuadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(ssize_t quads) { quadsToDraw_ = quads; }
    bool isIgnoreContentScaleFactor() const { return ignoreContentScaleFactor_; }
    void setIgnoreContentScaleFactor(bool ignore) { ignoreContentScaleFactor_ = ignore; }

protected:
    AtlasNode() = default;

    // Items per row and column from the texture's size and the item size.
    void calculateMaxItems();
    // Premultiplied textures blend with (ONE, ONE_MINUS_SRC_ALPHA), others
    // with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    void updateBlendFunc();

    int itemsPerRow_ = 0;
    int itemsPerColumn_ = 0;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    Color3B colorUnmodified_ = Color3B::WHITE;
    TextureAtlas* textureAtlas_ = nullptr; // owned
    bool opacityModifyRGB_ = false;
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    ssize_t quadsToDraw_ = 0;
    bool ignoreContentScaleFactor_ = false;
    QuadCommand quadCommand_;
};

} // namespace ember
