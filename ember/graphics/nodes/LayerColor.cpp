#include "ember/graphics/nodes/LayerColor.h"

#include "ember/foundation/director/Director.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/renderer/Renderer.h"

#include <cstdio>
#include <new>

namespace ember {

LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor::LayerColor() {
    // Set once: a callback made per frame would allocate in the draw loop.
    drawCommand_.setCallback([this] { onDraw(); });
}

LayerColor::~LayerColor() = default;

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size size = director_ ? director_->getWinSize() : Size::ZERO;
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
    realColor_ = displayedColor_ = Color3B(color.r, color.g, color.b);
    realOpacity_ = displayedOpacity_ = color.a;
    for (Vec2& corner : cornerPositions_)
        corner = Vec2::ZERO;
    updateColor();
    setContentSize(Size(width, height));
    // The "ShaderPositionColor_noMVP" program state is set here once shader
    // programs exist; until then onDraw draws nothing.
    return true;
}

std::string LayerColor::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerColor | Tag = %d>", tag_);
    return text;
}

void LayerColor::setContentSize(const Size& size) {
    cornerPositions_[0].set(0.0f, 0.0f);
    cornerPositions_[1].set(size.width, 0.0f);
    cornerPositions_[2].set(0.0f, size.height);
    cornerPositions_[3].set(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    const Color4F color(displayedColor_.r / 255.0f, displayedColor_.g / 255.0f, displayedColor_.b / 255.0f,
                        displayedOpacity_ / 255.0f);
    for (Color4F& corner : cornerColors_)
        corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    drawTransform_ = transform;
    drawFlags_ = flags;
    drawCommand_.init(globalZOrder_, transform, flags);
    if (renderer) renderer->addCommand(&drawCommand_);

    for (int i = 0; i < 4; ++i) {
        Vec4 corner(cornerPositions_[i].x, cornerPositions_[i].y, positionZ_, 1.0f);
        transform.transformVector(&corner);
        worldCorners_[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw() {
    // Drawing needs the position-colour program, which does not exist yet:
    // the command keeps its place in the order and draws nothing.
}

} // namespace ember
