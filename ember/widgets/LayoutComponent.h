#pragma once

#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/Component.h"

namespace ember::ui {

// Keeps its owner's size and position tied to the owner's parent: as
// fractions of the parent's size, as fixed margins from the parent's edges,
// or stretched between two margins. All values are in the parent's node
// space, in points. refreshLayout applies them and runs down through every
// child that has such a component too.
class LayoutComponent : public Component {
public:
    enum class HorizontalEdge : int { EDGE_NONE = 0, EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_CENTER = 3 };
    enum class VerticalEdge : int { EDGE_NONE = 0, EDGE_BOTTOM = 1, EDGE_TOP = 2, EDGE_CENTER = 3 };

    // The name every layout component is kept under.
    static const char* const COMPONENT_NAME; // "__ui_layout"

    static LayoutComponent* create();
    // The node's component, made and added when it has none; null when none
    // can be made.
    static LayoutComponent* bindLayoutComponent(Node* node);

    bool init() override;

    void setHorizontalEdge(HorizontalEdge edge) { horizontalEdge_ = edge; }
    HorizontalEdge getHorizontalEdge() const { return horizontalEdge_; }
    void setVerticalEdge(VerticalEdge edge) { verticalEdge_ = edge; }
    VerticalEdge getVerticalEdge() const { return verticalEdge_; }

    // Distances of the owner's edges from the parent's edges.
    void setLeftMargin(float margin) { leftMargin_ = margin; }
    float getLeftMargin() const { return leftMargin_; }
    void setRightMargin(float margin) { rightMargin_ = margin; }
    float getRightMargin() const { return rightMargin_; }
    void setBottomMargin(float margin) { bottomMargin_ = margin; }
    float getBottomMargin() const { return bottomMargin_; }
    void setTopMargin(float margin) { topMargin_ = margin; }
    float getTopMargin() const { return topMargin_; }

    void setPositionPercentXEnabled(bool enabled) { positionPercentXEnabled_ = enabled; }
    bool isPositionPercentXEnabled() const { return positionPercentXEnabled_; }
    void setPositionPercentX(float percent) { positionPercentX_ = percent; }
    float getPositionPercentX() const { return positionPercentX_; }
    void setPositionPercentYEnabled(bool enabled) { positionPercentYEnabled_ = enabled; }
    bool isPositionPercentYEnabled() const { return positionPercentYEnabled_; }
    void setPositionPercentY(float percent) { positionPercentY_ = percent; }
    float getPositionPercentY() const { return positionPercentY_; }

    void setStretchWidthEnabled(bool enabled) { stretchWidthEnabled_ = enabled; }
    bool isStretchWidthEnabled() const { return stretchWidthEnabled_; }
    void setStretchHeightEnabled(bool enabled) { stretchHeightEnabled_ = enabled; }
    bool isStretchHeightEnabled() const { return stretchHeightEnabled_; }

    // Both percent width and percent height.
    void setPercentSizeEnabled(bool enabled);
    void setPercentWidthEnabled(bool enabled) { percentWidthEnabled_ = enabled; }
    bool isPercentWidthEnabled() const { return percentWidthEnabled_; }
    void setPercentHeightEnabled(bool enabled) { percentHeightEnabled_ = enabled; }
    bool isPercentHeightEnabled() const { return percentHeightEnabled_; }
    void setPercentSize(const Vec2& percent);
    // Store the fraction and, when the owner has a parent, resize the owner
    // at once and take its margins from where it now stands. A size from a
    // fraction is never below 0 (a negative or NaN fraction gives 0).
    void setPercentWidth(float percent);
    float getPercentWidth() const { return percentWidth_; }
    void setPercentHeight(float percent);
    float getPercentHeight() const { return percentHeight_; }

    // Off: refreshLayout changes nothing.
    void setActiveEnabled(bool active) { active_ = active; }
    bool isActiveEnabled() const { return active_; }
    // On: only an edge of EDGE_NONE still applies percents.
    void setPercentOnlyEnabled(bool percentOnly) { percentOnly_ = percentOnly; }
    bool isPercentOnlyEnabled() const { return percentOnly_; }

    void refreshLayout();

protected:
    LayoutComponent() = default;

    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    HorizontalEdge horizontalEdge_ = HorizontalEdge::EDGE_NONE;
    VerticalEdge verticalEdge_ = VerticalEdge::EDGE_NONE;
    float leftMargin_ = 0.0f;
    float rightMargin_ = 0.0f;
    float bottomMargin_ = 0.0f;
    float topMargin_ = 0.0f;
    bool positionPercentXEnabled_ = false;
    float positionPercentX_ = 0.0f;
    bool positionPercentYEnabled_ = false;
    float positionPercentY_ = 0.0f;
    bool stretchWidthEnabled_ = false;
    bool stretchHeightEnabled_ = false;
    float percentWidth_ = 0.0f;
    bool percentWidthEnabled_ = false;
    float percentHeight_ = 0.0f;
    bool percentHeightEnabled_ = false;
    bool active_ = true;
    bool percentOnly_ = false;
};

} // namespace ember::ui
