#pragma once

#include "ember/foundation/base/Map.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/ProtectedNode.h"
#include "ember/widgets/LayoutParameter.h"

#include <functional>
#include <string>

namespace ember {
class Event;
class EventListenerTouchOneByOne;
class Touch;
} // namespace ember

namespace ember::ui {

// The base of the touchable controls: a protected node (its own renderers
// are protected children) that owns a one-by-one touch listener, claims a
// touch that hits it, follows the finger with a highlighted (pressed) state
// and reports the phases of the touch, and a click when the finger lifts
// while still on it.
//
// A touch is claimed only when the widget is visible and enabled, every
// ancestor widget is enabled, every ancestor node is visible, the point is
// inside the content box and inside every clipping ancestor. A claimed touch
// is swallowed: listeners behind the widget never see it. Each report holds
// the widget, so a callback may remove it from its parent.
//
// Mirroring goes through flags: a flipped axis holds the negated scale, and
// the scale getters answer it negated back.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class TouchEventType : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class FocusDirection : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class PositionMode : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class SizeMode : int { ABSOLUTE = 0, PERCENT = 1 };
    // Where an image name is looked up: an image file through the file
    // service, or a sprite-frame name in the sprite-frame cache.
    enum class TextureSource : int { FILE = 0, SPRITE_FRAME = 1 };
    enum class PressState : int { NONE = -1, NORMAL = 0, PRESSED = 1 };

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    using EventCallback = std::function<void(Ref*, int)>;

    static Widget* create();

    ~Widget() override;

    std::string getDescription() const override { return "Widget"; }
    bool init() override;

    // Only the flag: the look does not change.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Not bright shows the disabled look.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    PressState getPressState() const { return pressState_; }

    // Registers (or removes) the widget's swallowing listener at scene-graph
    // priority.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    EventListenerTouchOneByOne* getTouchListener() const { return touchListener_; }

    void addTouchEventListener(const TouchCallback& callback) { touchEventCallback_ = callback; }
    void addClickEventListener(const ClickCallback& callback) { clickEventCallback_ = callback; }
    // Stored and copied by cloning; nothing calls it.
    virtual void addEventCallback(const EventCallback& callback) { eventCallback_ = callback; }

    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return flippedX_; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return flippedY_; }

    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;

    // Sizes and positions, absolute or as fractions of the parent's size.
    virtual void setSize(const Size& size) { setContentSize(size); }
    void setContentSize(const Size& size) override;
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return sizePercent_; }
    void setPositionPercent(const Vec2& percent) { positionPercent_ = percent; }
    const Vec2& getPositionPercent() const { return positionPercent_; }
    void setSizeMode(SizeMode mode) { sizeMode_ = mode; }
    SizeMode getSizeMode() const { return sizeMode_; }
    void setPositionMode(PositionMode mode) { positionMode_ = mode; }
    PositionMode getPositionMode() const { return positionMode_; }
    const Size& getCustomSize() const { return customSize_; }
    virtual const Size& getLayoutSize() { return contentSize_; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    // True: the content size follows the size of what the widget shows.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }

    // In the parent's space, from the position, anchor and content size.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // point in world (scene) coordinates; the content box, edges included.
    virtual bool hitTest(const Vec2& point) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Passed up to the parent widget; no widget here acts on it.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    bool isClippingParentContainsPoint(const Vec2& point);

    const Vec2& getTouchBeganPosition() const { return touchBeganPosition_; }
    const Vec2& getTouchMovePosition() const { return touchMovePosition_; }
    const Vec2& getTouchEndPosition() const { return touchEndPosition_; }

    // The parent when it is a widget.
    Widget* getWidgetParent() const;
    // The first widget among node's ancestors.
    static Widget* getAncestorWidget(const Node* node);

    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return contentSize_; }

    // One parameter per kind; setting one replaces the parameter of its kind
    // and makes that kind current. Null changes nothing.
    void setLayoutParameter(LayoutParameter* parameter);
    // The parameter of the kind set last, or null.
    LayoutParameter* getLayoutParameter() const override;
    LayoutParameter* getLayoutParameter(LayoutParameterType type) const;

    // With the component on, percent sizes go to the widget's percent
    // layout component ("__ui_layout") instead of the widget itself.
    void setLayoutComponentEnabled(bool enabled) { usingLayoutComponent_ = enabled; }
    bool isLayoutComponentEnabled() const { return usingLayoutComponent_; }

    // Layouts clip their children's touches; a plain widget does not clip.
    virtual bool isClippingEnabled() const { return false; }
    virtual bool isLayout() const { return false; }

    // Focus; nothing feeds keys or a controller to it yet.
    bool isFocused() const { return focused_; }
    void setFocused(bool focused);
    bool isFocusEnabled() const { return focusEnabled_; }
    void setFocusEnabled(bool enabled) { focusEnabled_ = enabled; }
    static Widget* getCurrentFocusedWidget() { return focusedWidget_; }
    virtual Widget* findFocusTarget(FocusDirection direction, Widget* current);
    void dispatchFocusEvent(Widget* losing, Widget* gaining);
    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // A new widget of the same class with the same properties and clones of
    // the widget children.
    Widget* clone();

    void setActionTag(int tag) { actionTag_ = tag; }
    int getActionTag() const { return actionTag_; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onExit() override;

protected:
    // The tag of the renderers a widget keeps as protected children.
    static constexpr int RENDERER_TAG = -1;

    Widget();

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    void pushDownEvent();
    void moveEvent();
    void onFocusChange(Widget* losing, Widget* gaining);

    virtual Widget* createCloneInstance();
    void copyProperties(Widget* source);
    virtual void copySpecialProperties(Widget*) {}
    virtual void copyClonedWidgetChildren(Widget* source);

    bool usingLayoutComponent_ = false;
    bool unifySize_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool touchEnabled_ = false;
    bool highlighted_ = false;
    bool affectByClipping_ = false;
    bool ignoreSize_ = false;
    bool propagateTouchEvents_ = true;
    PressState pressState_ = PressState::NONE;
    SizeMode sizeMode_ = SizeMode::ABSOLUTE;
    PositionMode positionMode_ = PositionMode::ABSOLUTE;
    int actionTag_ = 0;
    Size customSize_;
    Vec2 sizePercent_;
    Vec2 positionPercent_;
    bool hitted_ = false;
    EventListenerTouchOneByOne* touchListener_ = nullptr; // retained
    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool focused_ = false;
    bool focusEnabled_ = true;
    Map<int, LayoutParameter*> layoutParameterDictionary_;
    LayoutParameterType layoutParameterType_ = LayoutParameterType::NONE;
    TouchCallback touchEventCallback_;
    ClickCallback clickEventCallback_;
    EventCallback eventCallback_;

private:
    static Widget* focusedWidget_; // not retained
};

} // namespace ember::ui
