/*
 * Implements the Layout container widget. The constructor wires the five clip render commands to
 * their callbacks, and init gives the layout a zero size, a bottom-left anchor and a default
 * focus-entry callback. Adding or removing children, changing the type or changing the size only
 * sets doLayoutDirty_. The next visit then runs one layout pass, which builds a fresh layout
 * manager for the current type and lets it place the children. The background image and colour
 * layers are protected children created on demand; their settings live in fields, so a layer that
 * is recreated or cloned gets them back. visit picks between plain, stencil and scissor drawing.
 */
#include "ember/widgets/Layout.h"

#include "ember/foundation/base/ObjectFactory.h"
#include "ember/graphics/nodes/DrawNode.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/LayerGradient.h"
#include "ember/widgets/LayoutManager.h"
#include "ember/widgets/LayoutParameter.h"
#include "ember/widgets/Scale9Sprite.h"

#include <new>

namespace ember::ui {

namespace {

// The colour or gradient layer sits at z -2, under the background image at z -1, among the
// protected children.
constexpr int BACKGROUND_IMAGE_Z = -1;
constexpr int BACKGROUND_RENDERER_Z = -2;

// Has the plain creator signature the type record takes, and returns whatever Layout::create
// returns, which may be null.
Ref* createEmptyLayout() {
    return Layout::create();
}

// The factory makes an empty layout by name.
const ObjectFactory::TypeRecord layoutType("Layout", &createEmptyLayout);

// The centre of a box in its own space; for example, 200x100 gives (100, 50). Background images
// are positioned here.
Vec2 middleOf(const Size& size) {
    return Vec2(size.width / 2, size.height / 2);
}

} // namespace

// With std::nothrow, a failed allocation yields null instead of throwing, and Layout::init is
// handed over as the initialiser.
Layout* Layout::create() {
    return initAndAutorelease(new (std::nothrow) Layout(), &Layout::init);
}

// Each callback captures this. The commands are members, so they never outlive the layout whose
// handlers they call.
Layout::Layout() {
    beforeVisitCmdStencil_.setCallback([this] { onBeforeVisitStencil(); });
    afterDrawStencilCmd_.setCallback([this] { onAfterDrawStencil(); });
    afterVisitCmdStencil_.setCallback([this] { onAfterVisitStencil(); });
    beforeVisitCmdScissor_.setCallback([this] { onBeforeVisitScissor(); });
    afterVisitCmdScissor_.setCallback([this] { onAfterVisitScissor(); });
}

Layout::~Layout() {
    safeRelease(clippingStencil_);
}

// A zero anchor makes the position the bottom-left corner. By default, focus entering the layout
// goes to the child nearest the widget it came from.
bool Layout::init() {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    onPassFocusToChild = [this](FocusDirection direction, Widget* current) {
        return findNearestChildIndex(direction, current);
    };
    return true;
}

// Children

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    // Null and non-widget children, whose dynamic_cast gives null, are skipped. ABSOLUTE needs no
    // parameter. A parameter of the right kind is kept, and one of the wrong kind is replaced: a
    // RelativeLayoutParameter under a VERTICAL layout gets a fresh LinearLayoutParameter.
    if (!child) return;
    switch (layoutType_) {
    case LayoutType::ABSOLUTE:
        break;
    case LayoutType::VERTICAL:
    case LayoutType::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case LayoutType::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    }
}

// Null is ignored here; otherwise the child keeps its own z order and tag.
void Layout::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getTag());
}

// The parameter is supplied before the child is attached, and the dirty flag makes the next visit
// place it.
void Layout::addChild(Node* child, int localZOrder, int tag) {
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, tag);
    doLayoutDirty_ = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, name);
    doLayoutDirty_ = true;
}

// Any removal marks the layout dirty, so the remaining children are placed again on the next
// visit.
void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    doLayoutDirty_ = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    doLayoutDirty_ = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    doLayoutDirty_ = true;
}

// Layout passes

void Layout::setLayoutType(LayoutType type) {
    // The type is stored first so that the loop supplies parameters of the new kind. Switching to
    // ABSOLUTE leaves existing parameters as they are.
    layoutType_ = type;
    for (Node* child : children_)
        supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    doLayoutDirty_ = true;
}

// Runs a pass now, even when nothing changed since the last one.
void Layout::requestDoLayout() {
    doLayoutDirty_ = true;
    doLayout();
}

// ABSOLUTE has no manager, so doLayout then only sorts the children and clears the flag.
LayoutManager* Layout::createLayoutManager() {
    switch (layoutType_) {
    case LayoutType::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case LayoutType::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case LayoutType::RELATIVE:
        return RelativeLayoutManager::create();
    case LayoutType::ABSOLUTE:
        break;
    }
    return nullptr;
}

void Layout::doLayout() {
    // A clean layout skips the whole pass. Children are sorted first so the manager sees them in z
    // order.
    if (!doLayoutDirty_) return;
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        // Held for the pass: a child's reactions may drain nothing it needs.
        manager->retain();
        manager->doLayout(this);
        manager->release();
    }
    // Cleared after the pass, whether or not a manager ran.
    doLayoutDirty_ = false;
}

// Life cycle and size

void Layout::onEnter() {
    // The stencil node is not a child, so it gets its enter and exit calls by hand. Both the
    // layout and the clip rectangle are recomputed at the next visit.
    Widget::onEnter();
    if (clippingStencil_) clippingStencil_->onEnter();
    doLayoutDirty_ = true;
    clippingRectDirty_ = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (clippingStencil_) clippingStencil_->onExit();
}

// Redraws the stencil rectangle at the new size and marks the layout and clip as dirty. It
// re-centres the background image, stretches it to the size when scale9 is on, and resizes
// whichever colour layer exists.
void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    setStencilClippingSize();
    doLayoutDirty_ = true;
    clippingRectDirty_ = true;
    if (backgroundImage_) {
        backgroundImage_->setPosition(middleOf(contentSize_));
        if (backgroundScale9Enabled_) backgroundImage_->setPreferredSize(contentSize_);
    }
    if (colorRender_) colorRender_->setContentSize(contentSize_);
    if (gradientRender_) gradientRender_->setContentSize(contentSize_);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible layout does no layout pass and adapts no renderers.
    if (!visible_) return;
    adaptRenderers();
    doLayout();
    // This layout or one above it moved: the clip moves with it.
    if ((parentFlags & FLAGS_TRANSFORM_DIRTY) || marks_.transformUpdated) clippingRectDirty_ = true;
    // Without clipping, the plain widget visit draws everything.
    if (!clippingEnabled_) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (clippingType_) {
    // Not through Widget::visit, which would adapt the renderers again.
    case ClippingType::STENCIL:
        // The stencil bracketing happens in visitContents, which this class overrides.
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        // Scissor commands surround the whole visit.
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    }
}

// Background image

void Layout::addBackgroundImage() {
    // Created with scale9 off; callers switch it as they need. If creation fails, backgroundImage_
    // stays null, and callers check for that.
    backgroundImage_ = Scale9Sprite::create();
    if (!backgroundImage_) return;
    backgroundImage_->setScale9Enabled(false);
    addProtectedChild(backgroundImage_, BACKGROUND_IMAGE_Z, RENDERER_TAG);
    backgroundImage_->setPosition(middleOf(contentSize_));
}

void Layout::setBackgroundImage(const std::string& fileName, TextureSource source) {
    // An empty name is ignored, so any existing image stays.
    if (fileName.empty()) return;
    if (!backgroundImage_) {
        addBackgroundImage();
        if (!backgroundImage_) return;
        backgroundImage_->setScale9Enabled(backgroundScale9Enabled_);
    }
    // The name and source are stored so that a later scale9 toggle or a clone can load the image
    // again.
    backgroundImageFileName_ = fileName;
    bgImageTexType_ = source;
    switch (source) {
    case TextureSource::FILE:
        backgroundImage_->initWithFile(fileName);
        break;
    case TextureSource::SPRITE_FRAME:
        backgroundImage_->initWithSpriteFrameName(fileName);
        break;
    }
    if (backgroundScale9Enabled_) backgroundImage_->setPreferredSize(contentSize_);
    backgroundImageTextureSize_ = backgroundImage_->getContentSize();
    backgroundImage_->setPosition(middleOf(contentSize_));
    // The stored colour and opacity are applied to the freshly loaded image.
    backgroundImage_->setColor(backgroundImageColor_);
    backgroundImage_->setOpacity(backgroundImageOpacity_);
}

void Layout::removeBackgroundImage() {
    if (!backgroundImage_) return;
    // The cap insets, colour and opacity stay stored for any later image.
    removeProtectedChild(backgroundImage_);
    backgroundImage_ = nullptr;
    backgroundImageFileName_.clear();
    backgroundImageTextureSize_ = Size::ZERO;
}

void Layout::setBackgroundImageScale9Enabled(bool enabled) {
    // An unchanged value does nothing. With no image yet, one is created and loaded from the
    // stored name; if that name is empty, setBackgroundImage returns at once and leaves an empty
    // image.
    if (backgroundScale9Enabled_ == enabled) return;
    backgroundScale9Enabled_ = enabled;
    if (!backgroundImage_) {
        addBackgroundImage();
        if (!backgroundImage_) return;
        setBackgroundImage(backgroundImageFileName_, bgImageTexType_);
    }
    backgroundImage_->setScale9Enabled(backgroundScale9Enabled_);
    // Reapplies the stored insets, which only take effect when scale9 is on.
    setBackgroundImageCapInsets(backgroundImageCapInsets_);
}

void Layout::setBackgroundImageCapInsets(const Rect& capInsets) {
    // Always stored, but only applied with scale9 and an image. Insets set earlier take effect
    // when scale9 is later enabled.
    backgroundImageCapInsets_ = capInsets;
    if (backgroundScale9Enabled_ && backgroundImage_) backgroundImage_->setCapInsets(capInsets);
}

void Layout::setBackgroundImageColor(const Color3B& color) {
    backgroundImageColor_ = color;
    if (backgroundImage_) backgroundImage_->setColor(color);
}

void Layout::setBackgroundImageOpacity(uint8_t opacity) {
    backgroundImageOpacity_ = opacity;
    if (backgroundImage_) backgroundImage_->setOpacity(opacity);
}

// Background colour

void Layout::setBackgroundColorType(BackgroundColorType type) {
    // Removes the old layer by the old type. SOLID removes only the colour layer and stops at the
    // break. NONE falls through and checks both, and GRADIENT removes only the gradient layer. So
    // SOLID to GRADIENT drops the colour layer and then builds a gradient one.
    if (colorType_ == type) return;
    switch (colorType_) {
    case BackgroundColorType::NONE:
    case BackgroundColorType::SOLID:
        if (colorRender_) {
            removeProtectedChild(colorRender_, true);
            colorRender_ = nullptr;
        }
        if (colorType_ == BackgroundColorType::SOLID) break;
        [[fallthrough]];
    case BackgroundColorType::GRADIENT:
        if (gradientRender_) {
            removeProtectedChild(gradientRender_, true);
            gradientRender_ = nullptr;
        }
        break;
    }
    colorType_ = type;
    supplyBackgroundColorLayer();
}

// Builds the layer for the current type from the stored colours, opacity, vector and size; NONE
// builds nothing. If creation fails, the pointer stays null and the setters skip it.
void Layout::supplyBackgroundColorLayer() {
    switch (colorType_) {
    case BackgroundColorType::NONE:
        break;
    case BackgroundColorType::SOLID:
        colorRender_ = LayerColor::create();
        if (!colorRender_) return;
        colorRender_->setContentSize(contentSize_);
        colorRender_->setOpacity(colorOpacity_);
        colorRender_->setColor(color_);
        addProtectedChild(colorRender_, BACKGROUND_RENDERER_Z, RENDERER_TAG);
        break;
    case BackgroundColorType::GRADIENT:
        gradientRender_ = LayerGradient::create();
        if (!gradientRender_) return;
        gradientRender_->setContentSize(contentSize_);
        gradientRender_->setOpacity(colorOpacity_);
        gradientRender_->setStartColor(startColor_);
        gradientRender_->setEndColor(endColor_);
        gradientRender_->setVector(alongVector_);
        addProtectedChild(gradientRender_, BACKGROUND_RENDERER_Z, RENDERER_TAG);
        break;
    }
}

void Layout::setBackgroundColor(const Color3B& color) {
    // Stored so that a SOLID layer created later takes it.
    color_ = color;
    if (colorRender_) colorRender_->setColor(color);
}

void Layout::setBackgroundColors(const Color3B& startColor, const Color3B& endColor) {
    startColor_ = startColor;
    endColor_ = endColor;
    if (gradientRender_) {
        gradientRender_->setStartColor(startColor);
        gradientRender_->setEndColor(endColor);
    }
}

void Layout::setBackgroundColorOpacity(uint8_t opacity) {
    // A single opacity is shared by the solid and gradient layers.
    colorOpacity_ = opacity;
    switch (colorType_) {
    case BackgroundColorType::NONE:
        break;
    case BackgroundColorType::SOLID:
        if (colorRender_) colorRender_->setOpacity(opacity);
        break;
    case BackgroundColorType::GRADIENT:
        if (gradientRender_) gradientRender_->setOpacity(opacity);
        break;
    }
}

void Layout::setBackgroundColorVector(const Vec2& vector) {
    // Stored; the default is (0, -1).
    alongVector_ = vector;
    if (gradientRender_) gradientRender_->setVector(vector);
}

// Cloning

Widget* Layout::createCloneInstance() {
    // A clone starts as an empty layout, and copySpecialProperties fills it in.
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* widget) {
    // A source that is not a Layout copies nothing.
    auto* source = dynamic_cast<Layout*>(widget);
    if (!source) return;
    // Scale9 is set before the image so the image loads in the right mode.
    setBackgroundImageScale9Enabled(source->backgroundScale9Enabled_);
    setBackgroundImage(source->backgroundImageFileName_, source->bgImageTexType_);
    setBackgroundImageCapInsets(source->backgroundImageCapInsets_);
    setBackgroundColorType(source->colorType_);
    setBackgroundColor(source->color_);
    setBackgroundColors(source->startColor_, source->endColor_);
    setBackgroundColorOpacity(source->colorOpacity_);
    setBackgroundColorVector(source->alongVector_);
    setLayoutType(source->layoutType_);
    // Enabled is copied before the type, because setClippingType keeps whatever enabled state it
    // finds.
    setClippingEnabled(source->clippingEnabled_);
    setClippingType(source->clippingType_);
    // The onPassFocusToChild callback is not copied, so the clone keeps the default from its own
    // init.
    loopFocus_ = source->loopFocus_;
    passFocusToChild_ = source->passFocusToChild_;
}

} // namespace ember::ui
