#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/GroupCommand.h"
#include "ember/widgets/LayoutProtocol.h"
#include "ember/widgets/Widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ember {
class DrawNode;
class LayerColor;
class LayerGradient;
} // namespace ember

namespace ember::ui {

class Scale9Sprite;

// A container widget: places its widget children by its layout type (none,
// a vertical or horizontal stack, or relative placement, each child by its
// layout parameter), can clip them to its own rectangle, and can draw a
// background colour, gradient and/or image below them. Its anchor point is
// (0, 0), so its position is its bottom-left corner.
//
// Children are placed at the start of the visit after anything changed
// them (children added or removed, the type or the size changed, or
// requestDoLayout).
//
// Clipping by stencil draws the layout's rectangle into one bit of the
// stencil buffer per nesting level; children then draw only where the bits
// of this and every enclosing stencil-clipped layout are set. A layout
// nested deeper than the bound framebuffer has stencil bits (8 here) clips
// to its axis-aligned rectangle by scissor instead, and logs that once.
// Clipping by scissor clips to the axis-aligned world rectangle of the
// layout, cut by that of the nearest clipping ancestor layout; when it ends,
// the enclosing scissor box (or none) is back in force.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class LayoutType : int { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int { STENCIL = 0, SCISSOR = 1 };
    enum class BackgroundColorType : int { NONE = 0, SOLID = 1, GRADIENT = 2 };

    static Layout* create();

    ~Layout() override;

    std::string getDescription() const override { return "Layout"; }
    bool init() override;

    // A widget child first gets a layout parameter that fits the type.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    virtual void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const override { return clippingEnabled_; }
    // Switching keeps clipping on or off as it was.
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return clippingType_; }
    // The clipping rectangle in world points, computed when needed; the
    // scissor clip uses it.
    const Rect& getClippingRect();

    virtual void setLayoutType(LayoutType type);
    virtual LayoutType getLayoutType() const { return layoutType_; }
    // Places the children at once.
    virtual void requestDoLayout();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

    // Backgrounds: a colour layer (z -2) and an image (z -1), both protected
    // children below every child.
    void setBackgroundImage(const std::string& fileName, TextureSource source = TextureSource::FILE);
    const std::string& getBackgroundImageFileName() const { return backgroundImageFileName_; }
    void setBackgroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackgroundImageCapInsets() const { return backgroundImageCapInsets_; }
    void setBackgroundImageScale9Enabled(bool enabled);
    bool isBackgroundImageScale9Enabled() const { return backgroundScale9Enabled_; }
    void setBackgroundImageColor(const Color3B& color);
    void setBackgroundImageOpacity(uint8_t opacity);
    void removeBackgroundImage();
    const Size& getBackgroundImageTextureSize() const { return backgroundImageTextureSize_; }
    Scale9Sprite* getBackgroundImage() const { return backgroundImage_; }

    void setBackgroundColorType(BackgroundColorType type);
    BackgroundColorType getBackgroundColorType() const { return colorType_; }
    void setBackgroundColor(const Color3B& color);
    const Color3B& getBackgroundColor() const { return color_; }
    void setBackgroundColors(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackgroundStartColor() const { return startColor_; }
    const Color3B& getBackgroundEndColor() const { return endColor_; }
    void setBackgroundColorOpacity(uint8_t opacity);
    uint8_t getBackgroundColorOpacity() const { return colorOpacity_; }
    void setBackgroundColorVector(const Vec2& vector);
    const Vec2& getBackgroundColorVector() const { return alongVector_; }
    LayerColor* getBackgroundColorLayer() const { return colorRender_; }
    LayerGradient* getBackgroundGradientLayer() const { return gradientRender_; }

    // Focus moves between the widget children of a stack.
    void setLoopFocus(bool loop) { loopFocus_ = loop; }
    bool isLoopFocus() const { return loopFocus_; }
    void setPassFocusToChild(bool pass) { passFocusToChild_ = pass; }
    bool isPassFocusToChild() const { return passFocusToChild_; }
    Widget* findFocusTarget(FocusDirection direction, Widget* current) override;
    // Answers the index of the child that takes the focus when it enters
    // this layout; an index outside the children counts as 0.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    bool isLayout() const override { return true; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onExit() override;

    // The depth of stencil clips being drawn now, -1 outside any.
    static int getStencilLayer() { return stencilLayer_; }

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* source) override;

    // Clipping (LayoutClipping.cpp).
    void setStencilClippingSize();
    // With stencil clipping, the children inside the stencil's group and
    // commands.
    void visitContents(Renderer* renderer, uint32_t flags) override;
    void stencilClippingVisit(Renderer* renderer, uint32_t flags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void drawFullScreenQuadClearStencil();
    void saveScissor();
    void restoreScissor();
    void applyScissor();

    // Focus (LayoutFocus.cpp).
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* nextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* previousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* stepFocus(FocusDirection direction, Widget* current, bool forward);
    Widget* focusOn(FocusDirection direction, Widget* current, Widget* target);
    int findNearestChildIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildIndex(FocusDirection direction, Widget* baseWidget);
    int findChildIndex(FocusDirection direction, Widget* baseWidget, bool nearest);
    float distanceFrom(Widget* widget, Widget* baseWidget, bool nearest);
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;
    Widget* findFirstWidget() const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool hasFocusEnabledWidgetChild() const;

    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackgroundImage();
    void supplyBackgroundColorLayer();

    // Backgrounds.
    bool backgroundScale9Enabled_ = false;
    Scale9Sprite* backgroundImage_ = nullptr; // protected child
    std::string backgroundImageFileName_;
    Rect backgroundImageCapInsets_;
    BackgroundColorType colorType_ = BackgroundColorType::NONE;
    TextureSource bgImageTexType_ = TextureSource::FILE;
    Size backgroundImageTextureSize_;
    Color3B backgroundImageColor_ = Color3B::WHITE;
    uint8_t backgroundImageOpacity_ = 255;
    LayerColor* colorRender_ = nullptr;       // protected child
    LayerGradient* gradientRender_ = nullptr; // protected child
    Color3B color_ = Color3B::WHITE;
    Color3B startColor_ = Color3B::WHITE;
    Color3B endColor_ = Color3B::WHITE;
    Vec2 alongVector_{0.0f, -1.0f};
    uint8_t colorOpacity_ = 255;

    // Clipping.
    bool clippingEnabled_ = false;
    LayoutType layoutType_ = LayoutType::ABSOLUTE;
    ClippingType clippingType_ = ClippingType::STENCIL;
    DrawNode* clippingStencil_ = nullptr; // retained
    Rect clippingRect_;                   // world points
    Layout* clippingParent_ = nullptr;    // not retained
    bool clippingRectDirty_ = true;

    // GL state saved by the clip commands and put back after the children.
    bool currentStencilEnabled_ = false;
    uint32_t currentStencilWriteMask_ = ~0u;
    uint32_t currentStencilFunc_ = 0x0207; // GL_ALWAYS
    int currentStencilRef_ = 0;
    uint32_t currentStencilValueMask_ = ~0u;
    uint32_t currentStencilFail_ = 0x1E00; // GL_KEEP
    uint32_t currentStencilPassDepthFail_ = 0x1E00;
    uint32_t currentStencilPassDepthPass_ = 0x1E00;
    bool currentDepthWriteMask_ = true;
    uint32_t mask_layer_le_ = 0;
    // This visit's stencil clip found no free stencil bit and clips by
    // scissor; logged once per layout.
    bool stencilFallback_ = false;
    bool stencilFallbackLogged_ = false;
    bool savedColorMask_[4] = {true, true, true, true};
    bool savedScissorEnabled_ = false;
    int savedScissorBox_[4] = {0, 0, 0, 0};

    GroupCommand groupCommand_;
    CustomCommand beforeVisitCmdStencil_;
    CustomCommand afterDrawStencilCmd_;
    CustomCommand afterVisitCmdStencil_;
    CustomCommand beforeVisitCmdScissor_;
    CustomCommand afterVisitCmdScissor_;

    bool doLayoutDirty_ = true;
    bool loopFocus_ = false;
    bool passFocusToChild_ = true;
    bool isFocusPassing_ = false;

private:
    static int stencilLayer_;
};

} // namespace ember::ui
