/*
 * Builds a grid node from a texture, either given directly or loaded through the current frame's
 * texture cache, and submits the atlas's quads as one quad command per draw. Both factories end in
 * initWithTexture, which creates and retains the atlas, measures the grid and picks the shader.
 * Colour and blend function follow whether the texture has premultiplied alpha. When opacity
 * modifies RGB, the colour shown is the stored plain colour scaled by the displayed opacity.
 */
#include "ember/graphics/nodes/AtlasNode.h"

#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "ember/graphics/textures/TextureCache.h"

#include <algorithm>
#include <new>

namespace ember {

AtlasNode* AtlasNode::create(const std::string& tileFile, int itemWidth, int itemHeight, int itemsToRender) {
    return initAndAutorelease(new (std::nothrow) AtlasNode(), &AtlasNode::initWithTileFile, tileFile,
                              itemWidth, itemHeight, itemsToRender);
}

AtlasNode* AtlasNode::createWithTexture(Texture2D* texture, int itemWidth, int itemHeight,
                                        int itemsToRender) {
    return initAndAutorelease(new (std::nothrow) AtlasNode(), &AtlasNode::initWithTexture, texture, itemWidth,
                              itemHeight, itemsToRender);
}

AtlasNode::~AtlasNode() {
    safeRelease(textureAtlas_);
}

bool AtlasNode::initWithTileFile(const std::string& tileFile, int itemWidth, int itemHeight,
                                 int itemsToRender) {
    // With no current frame context or texture cache, the texture stays null and initWithTexture
    // returns false.
    const FrameContext* frame = FrameContext::current();
    TextureCache* cache = frame ? frame->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(tileFile) : nullptr;
    return initWithTexture(texture, itemWidth, itemHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    // A zero item size would divide by zero in the grid. No items is an
    // empty node (an empty character-grid label), not a failure.
    if (!texture || itemWidth <= 0 || itemHeight <= 0 || itemsToRender < 0) return false;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    colorUnmodified_ = Color3B::WHITE;
    opacityModifyRGB_ = true;
    blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;

    // Initialising again releases the previous atlas before it is replaced, so the old one is not
    // leaked.
    safeRelease(textureAtlas_);
    textureAtlas_ = TextureAtlas::createWithTexture(texture, itemsToRender);
    if (!textureAtlas_) return false;
    textureAtlas_->retain();

    // This runs after the atlas exists, because updateBlendFunc reads the texture through it. It
    // also reapplies the current colour under the new opacity mode.
    updateBlendFunc();
    opacityModifyRGB_ = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    quadsToDraw_ = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture) return;
    const Size size =
        ignoreContentScaleFactor_ ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Only whole items count. For example, a 256x100 texture with 32x30 items gives 8 per row and
    // 3 per column, since 100/30 = 3.33 is truncated.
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

Texture2D* AtlasNode::getTexture() const {
    return textureAtlas_ ? textureAtlas_->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!textureAtlas_ || !texture) return;
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
    opacityModifyRGB_ = texture->hasPremultipliedAlpha();
}

const Color3B& AtlasNode::getColor() const {
    return opacityModifyRGB_ ? colorUnmodified_ : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    colorUnmodified_ = color;
    Color3B shown = color;
    if (opacityModifyRGB_) {
        // For example, red 200 at displayed opacity 128 shows as 200*128/255 = 100.
        // colorUnmodified_ keeps the 200, so getColor and later opacity changes start from the
        // original.
        shown.r = static_cast<uint8_t>(shown.r * displayedOpacity_ / 255);
        shown.g = static_cast<uint8_t>(shown.g * displayedOpacity_ / 255);
        shown.b = static_cast<uint8_t>(shown.b * displayedOpacity_ / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    // The shown colour is derived again from the unmodified one, so repeated opacity changes never
    // compound the scaling.
    if (opacityModifyRGB_) setColor(colorUnmodified_);
}

void AtlasNode::setOpacityModifyRGB(bool modify) {
    // The colour is read before the mode changes, because getColor's answer depends on the mode.
    // It is then reapplied under the new mode.
    const Color3B current = getColor();
    opacityModifyRGB_ = modify;
    setColor(current);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Texture2D* texture = getTexture();
    if (!renderer || !texture) return;
    // The quads to draw can be set past what the atlas holds; the renderer
    // would copy from beyond its array.
    const ssize_t count = std::min(quadsToDraw_, textureAtlas_->getTotalQuads());
    if (count <= 0) return;
    quadCommand_.init(globalZOrder_, texture->getName(), glProgramState_, blendFunc_,
                      textureAtlas_->getQuads(), count, transform, flags);
    renderer->addCommand(&quadCommand_);
}

} // namespace ember
