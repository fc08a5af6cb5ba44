/*
 * Implements the base touchable widget. The listener built in setTouchEnabled sends each touch
 * phase to the onTouch handlers, which check visibility, enablement and clipping ancestors, drive
 * setHighlighted and its press-state hooks, and report through the stored callbacks while a Hold
 * keeps the widget retained. Size and position are kept both absolute and as fractions of the
 * parent's content size, and onSizeChanged pushes a new size down to the child widgets. Mirroring
 * is folded into the sign of the base scale, a static pointer tracks the last focused widget, and
 * clone runs createCloneInstance, copyProperties and copyClonedWidgetChildren in that order.
 */
#include "ember/widgets/Widget.h"

#include "ember/foundation/events/EventFocus.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/widgets/LayoutComponent.h"

#include <new>

namespace ember::ui {

// Set only by setFocused(true) and cleared only by a destructor, so setFocused(false) leaves it
// pointing at the widget that lost focus.
Widget* Widget::focusedWidget_ = nullptr;

namespace {

// Holds a widget across a report: a callback may remove it from its parent.
class Hold {
public:
    // The retain here and the release at scope end bracket the callbacks, so a widget removed from
    // its parent inside a report survives until the report returns; copying is deleted so that
    // each retain is matched by exactly one release.
    explicit Hold(Ref* ref) : ref_(ref) { ref_->retain(); }
    ~Hold() { ref_->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* ref_;
};

// A null parent counts as zero size, which fraction then turns into 0.
Size parentSizeOf(const Node* parent) {
    return parent ? parent->getContentSize() : Size::ZERO;
}

// Guards the division: part 50 of whole 200 gives 0.25, while a whole of 0 gives 0 instead of
// infinity or NaN.
float fraction(float part, float whole) {
    return whole > 0 ? part / whole : 0.0f;
}

} // namespace

Widget* Widget::create() {
    // With nothrow new, a failed allocation hands a null pointer to initAndAutorelease instead of
    // throwing.
    return initAndAutorelease(new (std::nothrow) Widget(), &Widget::init);
}

Widget::Widget() = default;

Widget::~Widget() {
    // Clears the static pointer so that it cannot keep pointing at a destroyed widget.
    if (focusedWidget_ == this) focusedWidget_ = nullptr;
    // Removes and releases the listener whose callbacks capture this; it does nothing when touch
    // was never enabled.
    setTouchEnabled(false);
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    // Runs before setBright because setBright calls the virtual press-state hook, and a subclass's
    // hook may need the renderers that initRenderer builds; virtual calls reach the subclass here,
    // unlike in the constructor.
    initRenderer();
    setBright(true);
    onFocusChanged = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2::ANCHOR_CENTRE);
    // ignoreSize_ starts false, so this call really flips it and sizes the widget to its virtual
    // renderer.
    ignoreContentAdaptWithSize(true);
    return true;
}

// States

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    // Bright always resets the press state to NORMAL and fires the normal hook, even when already
    // bright; not bright fires the disabled hook and leaves pressState_ as it was.
    if (bright_) {
        pressState_ = PressState::NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    // highlighted_ is still recorded, but a dimmed widget only refreshes its disabled look.
    if (!bright_) {
        onPressStateChangedToDisabled();
        return;
    }
    const PressState wanted = highlighted_ ? PressState::PRESSED : PressState::NORMAL;
    // Skips the hook when the press state already matches, so hooks fire only on real changes.
    if (pressState_ == wanted) return;
    pressState_ = wanted;
    if (highlighted_) {
        onPressStateChangedToPressed();
    } else {
        onPressStateChangedToNormal();
    }
}

// Touches

void Widget::setTouchEnabled(bool enabled) {
    // Without this check, repeated enabling would register duplicate listeners.
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (!touchEnabled_) {
        if (touchListener_ && eventDispatcher_) eventDispatcher_->removeEventListener(touchListener_);
        safeRelease(touchListener_);
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    // On failure the flag is reverted, so a later setTouchEnabled(true) tries again instead of
    // being skipped by the equality check.
    if (!listener || !eventDispatcher_) {
        touchEnabled_ = false;
        return;
    }
    touchListener_ = listener;
    // The member owns one reference, and safeRelease in the disable path gives it back.
    touchListener_->retain();
    touchListener_->setSwallowTouches(true);
    // The lambdas hold a raw this; the destructor disables touch, which removes the listener from
    // the dispatcher.
    touchListener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    touchListener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    touchListener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    touchListener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    eventDispatcher_->addEventListenerWithSceneGraphPriority(touchListener_, this);
}

Widget* Widget::getWidgetParent() const {
    return dynamic_cast<Widget*>(parent_);
}

// Starts at node's parent, not node itself, and steps over non-widget nodes; a null node gives
// null.
Widget* Widget::getAncestorWidget(const Node* node) {
    for (const Node* ancestor = node ? node->getParent() : nullptr; ancestor;
         ancestor = ancestor->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(const_cast<Node*>(ancestor))) return widget;
    }
    return nullptr;
}

bool Widget::hitTest(const Vec2& point) const {
    // point is in world space, so it is converted first; with a 100x40 content size, a local point
    // of (100, 40) still counts as a hit because the edges are included.
    const Vec2 local = convertToNodeSpace(point);
    return Rect(Vec2::ZERO, contentSize_).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& point) {
    affectByClipping_ = false;
    Widget* clippingParent = nullptr;
    // Only the nearest clipping layout is taken here; the walk stops at the first parent that is
    // not a widget.
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        if (parent->isLayout() && parent->isClippingEnabled()) {
            affectByClipping_ = true;
            clippingParent = parent;
            break;
        }
    }
    if (!clippingParent) return true;
    if (!clippingParent->hitTest(point)) return false;
    // Recursing from that layout makes the point pass every clipping widget ancestor, not only the
    // nearest one.
    return clippingParent->isClippingParentContainsPoint(point);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // Reset on every begin, so a stale hit from an earlier touch never carries over.
    hitted_ = false;
    if (!isVisible() || !isEnabled()) return false;
    // getAncestorWidget skips non-widget nodes, so a disabled widget above a plain node still
    // blocks the touch.
    for (Widget* ancestor = getAncestorWidget(this); ancestor; ancestor = getAncestorWidget(ancestor)) {
        if (!ancestor->isEnabled()) return false;
    }
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    touchBeganPosition_ = touch->getLocation();
    // The clipping walk runs only after the widget's own box is hit, because && stops early.
    if (hitTest(touchBeganPosition_) && isClippingParentContainsPoint(touchBeganPosition_)) hitted_ = true;
    if (!hitted_) return false;

    // Taken before setHighlighted, because the press-state hooks and the callbacks may detach the
    // widget.
    Hold hold(this);
    setHighlighted(true);
    if (propagateTouchEvents_) {
        if (Widget* parent = getWidgetParent())
            parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    pushDownEvent();
    // Returning true claims the touch, and the swallowing listener hides it from everything behind
    // the widget.
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    Hold hold(this);
    touchMovePosition_ = touch->getLocation();
    // Highlighting follows the finger against the widget's own box only: sliding off unhighlights
    // it and sliding back rehighlights it, with no clipping check.
    setHighlighted(hitTest(touchMovePosition_));
    if (propagateTouchEvents_) {
        if (Widget* parent = getWidgetParent())
            parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    }
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    Hold hold(this);
    touchEndPosition_ = touch->getLocation();
    if (propagateTouchEvents_) {
        if (Widget* parent = getWidgetParent())
            parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Read before clearing: a finger lifted while still highlighted counts as a release with a
    // click, and anything else counts as a cancel.
    const bool highlighted = highlighted_;
    // Cleared before the reports, so callbacks see the normal state.
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

// Unlike the other phases, cancellation is not passed up to the parent widget.
void Widget::onTouchCancelled(Touch*, Event*) {
    Hold hold(this);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    // Only forwards up the chain of widget parents until the topmost one, which drops it.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

void Widget::pushDownEvent() {
    Hold hold(this);
    if (touchEventCallback_) touchEventCallback_(this, TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    Hold hold(this);
    if (touchEventCallback_) touchEventCallback_(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    Hold hold(this);
    // Copies: a callback may replace the widget's callbacks while it runs.
    if (TouchCallback touched = touchEventCallback_) touched(this, TouchEventType::ENDED);
    // Runs after the ENDED report, so a click handler sees the touch callback's effects.
    if (ClickCallback clicked = clickEventCallback_) clicked(this);
}

void Widget::cancelUpEvent() {
    Hold hold(this);
    if (TouchCallback touched = touchEventCallback_) touched(this, TouchEventType::CANCELED);
}

// Mirroring through the scale

void Widget::setFlippedX(bool flippedX) {
    // Reads the unmirrored scale before the flag changes, then writes it back under the new sign:
    // a scale of 2 flipped stores -2 in the base, and getScaleX still answers 2.
    const float scale = getScaleX();
    flippedX_ = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    flippedY_ = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX) {
    ProtectedNode::setScaleX(flippedX_ ? -scaleX : scaleX);
}

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return flippedX_ ? -scale : scale;
}

void Widget::setScaleY(float scaleY) {
    ProtectedNode::setScaleY(flippedY_ ? -scaleY : scaleY);
}

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return flippedY_ ? -scale : scale;
}

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    // Z gets the plain value, since only X and Y mirror.
    setScaleZ(scale);
}

float Widget::getScale() const {
    // Reports only X, so after setScale(2, 3) it answers 2.
    return getScaleX();
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Sizes and positions

void Widget::setContentSize(const Size& size) {
    ProtectedNode::setContentSize(size);
    // Records the requested size even when the line below replaces the shown size with the
    // renderer size.
    customSize_ = size;
    // The base setter, so the anchor in points follows the size too.
    if (!unifySize_ && ignoreSize_) ProtectedNode::setContentSize(getVirtualRendererSize());
    // Fractions refresh only while running, against the parent's content size: 50x20 in a 200x100
    // parent gives (0.25, 0.2).
    if (!usingLayoutComponent_ && running_) {
        Widget* widgetParent = getWidgetParent();
        const Size parentSize = parentSizeOf(widgetParent ? widgetParent : parent_);
        sizePercent_ = Vec2(fraction(customSize_.width, parentSize.width),
                            fraction(customSize_.height, parentSize.height));
    }
    // Lets child widgets re-resolve against the new size.
    onSizeChanged();
}

void Widget::setPosition(const Vec2& position) {
    if (!usingLayoutComponent_ && running_) {
        // Only a widget parent refreshes the fractions; under a plain node, positionPercent_ keeps
        // its old value. (50, 25) in 200x100 gives (0.25, 0.25).
        if (Widget* widgetParent = getWidgetParent()) {
            const Size parentSize = widgetParent->getContentSize();
            if (parentSize.width > 0 && parentSize.height > 0) {
                positionPercent_ = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            } else {
                positionPercent_ = Vec2::ZERO;
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // When sizes are unified, the argument is ignored and the recorded size is applied again.
    if (unifySize_) {
        setContentSize(customSize_);
        return;
    }
    if (ignoreSize_ == ignore) return;
    ignoreSize_ = ignore;
    if (ignoreSize_) {
        setContentSize(getVirtualRendererSize());
    } else {
        setContentSize(customSize_);
    }
}

void Widget::setSizePercent(const Vec2& percent) {
    if (usingLayoutComponent_) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this)) {
            component->setPercentSizeEnabled(true);
            component->setPercentSize(percent);
            component->refreshLayout();
        }
        return;
    }
    sizePercent_ = percent;
    Size size = customSize_;
    // Outside the scene, the percent is only stored and the size stays customSize_; onEnter
    // applies it later. A parent of 300x200 with (0.5, 0.25) gives 150x50.
    if (running_) {
        Widget* widgetParent = getWidgetParent();
        const Size parentSize = parentSizeOf(widgetParent ? widgetParent : parent_);
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    if (ignoreSize_) {
        setContentSize(getVirtualRendererSize());
    } else {
        setContentSize(size);
    }
    // Written after setContentSize, because the ignore branch would otherwise leave customSize_
    // holding the renderer size.
    customSize_ = size;
}

void Widget::updateSizeAndPosition() {
    updateSizeAndPosition(parentSizeOf(parent_));
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (sizeMode_) {
    case SizeMode::ABSOLUTE:
        // Absolute mode keeps the size and refreshes its fractions, which the percent mode would
        // later use.
        setContentSize(ignoreSize_ ? getVirtualRendererSize() : customSize_);
        sizePercent_ = Vec2(fraction(customSize_.width, parentSize.width),
                            fraction(customSize_.height, parentSize.height));
        break;
    case SizeMode::PERCENT: {
        const Size size(parentSize.width * sizePercent_.x, parentSize.height * sizePercent_.y);
        setContentSize(ignoreSize_ ? getVirtualRendererSize() : size);
        // Keeps the percent-derived size as the requested one, even when the renderer size is what
        // shows.
        customSize_ = size;
        break;
    }
    }
    Vec2 position = position_;
    switch (positionMode_) {
    case PositionMode::ABSOLUTE:
        if (parentSize.width > 0 && parentSize.height > 0) {
            positionPercent_ = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        } else {
            positionPercent_ = Vec2::ZERO;
        }
        break;
    case PositionMode::PERCENT:
        position = Vec2(parentSize.width * positionPercent_.x, parentSize.height * positionPercent_.y);
        break;
    }
    // While running under a widget parent, this again recomputes positionPercent_ from the
    // resolved position.
    setPosition(position);
}

void Widget::onSizeChanged() {
    if (usingLayoutComponent_) return;
    for (Node* child : children_) {
        // Only direct widget children; each child's own setContentSize calls onSizeChanged, so the
        // resize spreads down the tree.
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition(contentSize_);
    }
}

float Widget::getLeftBoundary() const {
    // Position x 100, anchor 0.5 and width 40 give 80; the right boundary is then 120. Scale is
    // not counted.
    return getPosition().x - getAnchorPoint().x * contentSize_.width;
}

float Widget::getBottomBoundary() const {
    return getPosition().y - getAnchorPoint().y * contentSize_.height;
}

float Widget::getRightBoundary() const {
    return getLeftBoundary() + contentSize_.width;
}

float Widget::getTopBoundary() const {
    return getBottomBoundary() + contentSize_.height;
}

// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    // Each set makes its kind the current one, and entries are keyed by the kind's int value.
    layoutParameterType_ = parameter->getLayoutType();
    layoutParameterDictionary_.insert(static_cast<int>(layoutParameterType_), parameter);
}

LayoutParameter* Widget::getLayoutParameter() const {
    return getLayoutParameter(layoutParameterType_);
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameterType type) const {
    return layoutParameterDictionary_.at(static_cast<int>(type));
}

// Life cycle and visit

void Widget::onEnter() {
    // Resolves size and position from the modes and fractions before the base enter, so a percent
    // set while detached takes effect now.
    if (!usingLayoutComponent_) updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible widget skips both adaptRenderers and its subtree; otherwise the renderers are
    // adapted on every visit before drawing.
    if (!visible_) return;
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// Focus

void Widget::setFocused(bool focused) {
    focused_ = focused;
    if (focused_) focusedWidget_ = this;
}

void Widget::onFocusChange(Widget* losing, Widget* gaining) {
    if (losing) losing->setFocused(false);
    if (gaining) gaining->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* losing, Widget* gaining) {
    // A stale losing widget is replaced with the one the static pointer tracks.
    if (losing && !losing->isFocused()) losing = focusedWidget_;
    if (gaining == losing) return;
    // The gaining widget is notified before the losing one; the default handler just sets both
    // flags.
    if (gaining && gaining->onFocusChanged) gaining->onFocusChanged(losing, gaining);
    if (losing && losing->onFocusChanged) losing->onFocusChanged(losing, gaining);
    EventFocus event(losing, gaining);
    if (eventDispatcher_) eventDispatcher_->dispatchEvent(&event);
}

Widget* Widget::findFocusTarget(FocusDirection direction, Widget* current) {
    // A user-supplied target takes precedence and is focused from this widget.
    if (onNextFocusedWidget) {
        if (Widget* next = onNextFocusedWidget(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    const bool currentIsLayout = current && current->isLayout();
    // An unfocused widget with no layout as current leaves focus where it is.
    if (!isFocused() && !currentIsLayout) return current;
    if (Widget* parent = getWidgetParent(); parent && parent->isLayout())
        return parent->findFocusTarget(direction, current);
    if (currentIsLayout && current != this) return current->findFocusTarget(direction, current);
    return current;
}

// Cloning

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (!copy) return nullptr;
    // Properties come before children, and createCloneInstance is virtual, so each subclass builds
    // its own class.
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

void Widget::copyClonedWidgetChildren(Widget* source) {
    for (Node* child : source->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        // Non-widget children are not cloned.
        if (!widget) continue;
        if (Widget* copy = widget->clone()) addChild(copy);
    }
}

void Widget::copyProperties(Widget* source) {
    setEnabled(source->isEnabled());
    setVisible(source->isVisible());
    setBright(source->isBright());
    setTouchEnabled(source->isTouchEnabled());
    setLocalZOrder(source->getLocalZOrder());
    setTag(source->getTag());
    setName(source->getName());
    setActionTag(source->getActionTag());
    // Set before setContentSize so that the renderer-size rule matches the source's; customSize_
    // is then overwritten, because setContentSize stores its argument.
    ignoreSize_ = source->ignoreSize_;
    setContentSize(source->contentSize_);
    customSize_ = source->customSize_;
    sizeMode_ = source->sizeMode_;
    sizePercent_ = source->sizePercent_;
    positionMode_ = source->positionMode_;
    positionPercent_ = source->positionPercent_;
    setPosition(source->getPosition());
    setAnchorPoint(source->getAnchorPoint());
    // Scales are copied unflipped while the copy's flags are still false, and setFlippedX then
    // re-signs them: a source base of -2 becomes 2 here and -2 after the flip.
    setScaleX(source->getScaleX());
    setScaleY(source->getScaleY());
    setRotation(source->getRotation());
    setRotationSkewX(source->getRotationSkewX());
    setRotationSkewY(source->getRotationSkewY());
    setFlippedX(source->isFlippedX());
    setFlippedY(source->isFlippedY());
    setColor(source->getColor());
    setOpacity(source->getOpacity());
    touchEventCallback_ = source->touchEventCallback_;
    clickEventCallback_ = source->clickEventCallback_;
    eventCallback_ = source->eventCallback_;
    // Copies the flag only; the static focus pointer still names the source.
    focused_ = source->focused_;
    focusEnabled_ = source->focusEnabled_;
    propagateTouchEvents_ = source->propagateTouchEvents_;
    copySpecialProperties(source);
    for (const auto& entry : source->layoutParameterDictionary_) {
        // Each insert makes its kind current, so the restore below decides which kind ends up
        // current.
        if (LayoutParameter* copy = entry.second->clone()) setLayoutParameter(copy);
    }
    // The map's order is the hash's: the source's current kind stays current.
    if (!source->layoutParameterDictionary_.empty()) layoutParameterType_ = source->layoutParameterType_;
}

} // namespace ember::ui
