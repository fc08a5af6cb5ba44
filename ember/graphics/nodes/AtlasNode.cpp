#include "ember/graphics/nodes/AtlasNode.h"

#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"

#include <algorithm>
#include <new>

namespace ember {

AtlasNode::~AtlasNode() { safeRelease(textureAtlas_); }

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    // A zero item size would divide the texture into infinitely many items.
    if (!texture || itemWidth <= 0 || itemHeight <= 0 || itemsToRender < 0) return false;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    colorUnmodified_ = Color3B::WHITE;
    opacityModifyRGB_ = true;
    blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas) return false;
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    safeRelease(textureAtlas_);
    textureAtlas_ = atlas;

    updateBlendFunc();
    opacityModifyRGB_ = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    quadsToDraw_ = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture || itemWidth_ <= 0 || itemHeight_ <= 0) return;
    const Size size = ignoreContentScaleFactor_ ? texture->getContentSizeInPixels() : texture->getContentSize();
    itemsPerColumn_ = static_cast<int>(size.height / static_cast<float>(itemHeight_));
    itemsPerRow_ = static_cast<int>(size.width / static_cast<float>(itemWidth_));
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(false);
    }
}

Texture2D* AtlasNode::getTexture() const { return textureAtlas_ ? textureAtlas_->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (!textureAtlas_) return;
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
    opacityModifyRGB_ = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !textureAtlas_) return;
    Texture2D* texture = textureAtlas_->getTexture();
    // Never more quads than the atlas holds: the renderer reads them all.
    const ssize_t quads = std::min(quadsToDraw_, textureAtlas_->getCapacity());
    if (quads <= 0) return;
    quadCommand_.init(globalZOrder_, texture ? texture->getName() : 0, getGLProgramState(), blendFunc_,
                      textureAtlas_->getQuads(), quads, transform, flags);
    renderer->addCommand(&quadCommand_);
}

const Color3B& AtlasNode::getColor() const { return opacityModifyRGB_ ? colorUnmodified_ : Node::getColor(); }

void AtlasNode::setColor(const Color3B& color) {
    colorUnmodified_ = color;
    Color3B premultiplied = color;
    if (opacityModifyRGB_) {
        premultiplied.r = static_cast<uint8_t>(color.r * displayedOpacity_ / 255);
        premultiplied.g = static_cast<uint8_t>(color.g * displayedOpacity_ / 255);
        premultiplied.b = static_cast<uint8_t>(color.b * displayedOpacity_ / 255);
    }
    Node::setColor(premultiplied);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (opacityModifyRGB_) setColor(colorUnmodified_);
}

void AtlasNode::setOpacityModifyRGB(bool modify) {
    const Color3B color = getColor();
    opacityModifyRGB_ = modify;
    setColor(color);
}

} // namespace ember
