/*
 * Positions the children of a layout from their layout parameters, with one manager per layout
 * kind. The two linear managers walk the children once, in the layout's order, carrying a running
 * edge from each placed child to the next: the next top for the vertical stack, the next left for
 * the horizontal one. The relative manager first collects the widget children that have a relative
 * parameter and clears their placed flags. It then makes repeated passes: for each unplaced child
 * it finds the named sibling, computes an anchor-aware position, adds the margins that face the
 * chosen edges, and marks the child placed.
 */
#include "ember/widgets/LayoutManager.h"

#include "ember/widgets/LayoutParameter.h"
#include "ember/widgets/LayoutProtocol.h"
#include "ember/widgets/Widget.h"

#include <new>

namespace ember::ui {

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// Null for a node that offers no parameter, or whose parameter is of another kind; callers skip
// such children.
LinearLayoutParameter* linearParameterOf(Node* node) {
    auto* child = dynamic_cast<LayoutParameterProtocol*>(node);
    return child ? dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()) : nullptr;
}

// Unlike linearParameterOf, this expects a non-null widget; callers check the cast to Widget
// first.
RelativeLayoutParameter* relativeParameterOf(const Widget* widget) {
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

} // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    // A copy: nothing a child does while it is placed can change the walk.
    const Vector<Node*> children = layout->getLayoutElements();
    // Layout coordinates grow upwards, so the stack starts at the layout height and each child
    // lowers top by its height and margins.
    float top = layoutSize.height;
    for (Node* child : children) {
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter) continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        // Puts the child's top edge at top: anchor y 0.5, height 20 and top 100 give y 90.
        float y = top - (1.0f - anchor.y) * size.height;
        float x;
        switch (parameter->getGravity()) {
        case Gravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case Gravity::CENTER_HORIZONTAL:
            // Centres the child's box, not its anchor: layout width 200, child width 40 and anchor
            // x 0 give x 80, so the box spans 80 to 120.
            x = layoutSize.width / 2 - size.width * (0.5f - anchor.x);
            break;
        default:
            // Keeps the left edge at zero for LEFT, NONE and any value not named above.
            x = anchor.x * size.width;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        // The plain node setter: the child's position percent stays as it was.
        child->Node::setPosition(Vec2(x, y));
        // The next top is this child's bottom edge minus its bottom margin: with y 85, anchor y
        // 0.5, height 20 and bottom margin 4, the next child's top is 71.
        top = child->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> children = layout->getLayoutElements();
    float left = 0.0f;
    for (Node* child : children) {
        // Only widgets are stacked here, because the running edge comes from the widget's right
        // boundary; other nodes are skipped even when they have a linear parameter.
        auto* widget = dynamic_cast<Widget*>(child);
        LinearLayoutParameter* parameter = widget ? linearParameterOf(widget) : nullptr;
        if (!parameter) continue;
        const Vec2 anchor = widget->getAnchorPoint();
        const Size size = widget->getContentSize();
        // Puts the box's left edge at the running left: anchor x 0.5 and width 40 with left 30
        // give x 50.
        float x = left + anchor.x * size.width;
        float y;
        switch (parameter->getGravity()) {
        case Gravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case Gravity::CENTER_VERTICAL:
            y = layoutSize.height / 2 - size.height * (0.5f - anchor.y);
            break;
        default:
            // Keeps the top edge for TOP, NONE and any value not named above.
            y = layoutSize.height - (1.0f - anchor.y) * size.height;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        // The next child starts past this one's right boundary and right margin.
        left = widget->getRightBoundary() + margin.right;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutManager());
}

void RelativeLayoutManager::collectWidgets(LayoutProtocol* layout) {
    // The count is not reset here; doLayout counts it back down to zero after its last pass, so it
    // ends equal to the number of widgets collected.
    widgetChildren_.clear();
    for (Node* child : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(child);
        RelativeLayoutParameter* parameter = widget ? relativeParameterOf(widget) : nullptr;
        if (!parameter) continue;
        // Clears the flag left by the previous layout pass, so every collected child is placed
        // again.
        parameter->setPlaced(false);
        // Adds one count per collected child; doLayout runs that many passes.
        ++unlayoutChildCount_;
        widgetChildren_.pushBack(widget);
    }
}

Widget* RelativeLayoutManager::findSibling(const RelativeLayoutParameter* parameter) {
    // Reset first, so a failed search leaves no stale sibling parameter for calculateFinalPosition
    // to read.
    relativeWidgetLP_ = nullptr;
    const std::string& name = parameter->getRelativeToWidgetName();
    // An empty name means no sibling, so a sibling align then falls back to the origin.
    if (name.empty()) return nullptr;
    for (Widget* sibling : widgetChildren_) {
        RelativeLayoutParameter* siblingParameter = relativeParameterOf(sibling);
        // When names repeat, the first child in layout order with a matching name wins; a child
        // whose target name matches its own name finds itself.
        if (siblingParameter && siblingParameter->getRelativeName() == name) {
            relativeWidgetLP_ = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

bool RelativeLayoutManager::calculateFinalPosition(const Size& layoutSize) {
    RelativeLayoutParameter* parameter = relativeParameterOf(widget_);
    const Align align = parameter->getAlign();
    const Vec2 anchor = widget_->getAnchorPoint();
    const Size size = widget_->getContentSize();
    const float w = size.width, h = size.height, W = layoutSize.width, H = layoutSize.height;
    const float ax = anchor.x, ay = anchor.y;
    float x = 0.0f, y = 0.0f;

    Widget* sibling = findSibling(parameter);
    // Values 10 to 21 are the sibling aligns, tested through the underlying int.
    const int value = static_cast<int>(align);
    if (value >= static_cast<int>(Align::ABOVE_LEFT) && value <= static_cast<int>(Align::BELOW_RIGHT)) {
        // Defers only while the found sibling is unplaced. With no sibling found, the child is
        // placed now, at the origin plus its margins.
        if (sibling && !relativeWidgetLP_->isPlaced()) return false;
    }
    // The sibling's edges in the layout's space; they stay zero when there is no sibling.
    float rl = 0, rr = 0, rb = 0, rt = 0, rw = 0, rh = 0;
    if (sibling) {
        rl = sibling->getLeftBoundary();
        rr = sibling->getRightBoundary();
        rb = sibling->getBottomBoundary();
        rt = sibling->getTopBoundary();
        rw = sibling->getContentSize().width;
        rh = sibling->getContentSize().height;
    }
    switch (align) {
    case Align::ALIGN_NONE:
    case Align::PARENT_TOP_LEFT:
        // ALIGN_NONE places like PARENT_TOP_LEFT: with anchor (0.5, 0.5), size 40 by 20 and layout
        // height 100, x is 20 and y is 90.
        x = ax * w, y = H - (1 - ay) * h;
        break;
    case Align::PARENT_TOP_CENTER:
        x = W / 2 - w * (0.5f - ax), y = H - (1 - ay) * h;
        break;
    case Align::PARENT_TOP_RIGHT:
        x = W - (1 - ax) * w, y = H - (1 - ay) * h;
        break;
    case Align::PARENT_LEFT_CENTER:
        x = ax * w, y = H / 2 - h * (0.5f - ay);
        break;
    case Align::PARENT_CENTER:
        x = W / 2 - w * (0.5f - ax), y = H / 2 - h * (0.5f - ay);
        break;
    case Align::PARENT_RIGHT_CENTER:
        x = W - (1 - ax) * w, y = H / 2 - h * (0.5f - ay);
        break;
    case Align::PARENT_BOTTOM_LEFT:
        x = ax * w, y = ay * h;
        break;
    case Align::PARENT_BOTTOM_CENTER:
        x = W / 2 - (0.5f - ax) * w, y = ay * h;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
        x = W - (1 - ax) * w, y = ay * h;
        break;
    default:
        break;
    }
    // Runs for every align once a sibling was found, but only the sibling aligns change x and y;
    // parent aligns keep the values set above.
    if (sibling) {
        switch (align) {
        case Align::ABOVE_LEFT:
            // The child's bottom edge sits on the sibling's top edge, and their left edges line
            // up.
            x = rl + ax * w, y = rt + ay * h;
            break;
        case Align::ABOVE_CENTER:
            // Centres the box on the sibling's centre: sibling left 10 and width 60, child width
            // 20 and anchor x 0.5 give x 40, so the box spans 30 to 50.
            x = rl + rw / 2 + ax * w - w / 2, y = rt + ay * h;
            break;
        case Align::ABOVE_RIGHT:
            x = rr - (1 - ax) * w, y = rt + ay * h;
            break;
        case Align::LEFT_OF_TOP:
            x = rl - (1 - ax) * w, y = rt - (1 - ay) * h;
            break;
        case Align::LEFT_OF_CENTER:
            x = rl - (1 - ax) * w, y = rb + rh / 2 + ay * h - h / 2;
            break;
        case Align::LEFT_OF_BOTTOM:
            x = rl - (1 - ax) * w, y = rb + ay * h;
            break;
        case Align::RIGHT_OF_TOP:
            x = rr + ax * w, y = rt - (1 - ay) * h;
            break;
        case Align::RIGHT_OF_CENTER:
            x = rr + ax * w, y = rb + rh / 2 + ay * h - h / 2;
            break;
        case Align::RIGHT_OF_BOTTOM:
            x = rr + ax * w, y = rb + ay * h;
            break;
        case Align::BELOW_LEFT:
            x = rl + ax * w, y = rb - (1 - ay) * h;
            break;
        case Align::BELOW_CENTER:
            x = rl + rw / 2 + ax * w - w / 2, y = rb - (1 - ay) * h;
            break;
        case Align::BELOW_RIGHT:
            x = rr - (1 - ax) * w, y = rb - (1 - ay) * h;
            break;
        default:
            break;
        }
    }
    finalPositionX_ = x;
    finalPositionY_ = y;
    return true;
}

void RelativeLayoutManager::addMargins() {
    RelativeLayoutParameter* parameter = relativeParameterOf(widget_);
    const Margin& m = parameter->getMargin();
    float& x = finalPositionX_;
    float& y = finalPositionY_;
    // Only the margins that face the edges the child is pushed against apply: a child on the left
    // gets its left margin, one on the bottom gets its bottom margin, and a centred axis gets
    // none.
    switch (parameter->getAlign()) {
    case Align::ALIGN_NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::RIGHT_OF_TOP:
        x += m.left, y -= m.top;
        break;
    case Align::PARENT_TOP_CENTER:
    // BELOW_CENTER hangs from the sibling's bottom edge, so only the top margin moves it.
    case Align::BELOW_CENTER:
        y -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LEFT_OF_TOP:
        x -= m.right, y -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER:
    case Align::RIGHT_OF_CENTER:
        x += m.left;
        break;
    case Align::PARENT_RIGHT_CENTER:
    case Align::LEFT_OF_CENTER:
        x -= m.right;
        break;
    case Align::PARENT_BOTTOM_LEFT:
    case Align::RIGHT_OF_BOTTOM:
        x += m.left, y += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER:
    case Align::ABOVE_CENTER:
        y += m.bottom;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
    case Align::LEFT_OF_BOTTOM:
        x -= m.right, y += m.bottom;
        break;
    case Align::ABOVE_LEFT:
        x += m.left, y += m.bottom;
        break;
    case Align::ABOVE_RIGHT:
        x -= m.right, y += m.bottom;
        break;
    case Align::BELOW_LEFT:
        x += m.left, y -= m.top;
        break;
    case Align::BELOW_RIGHT:
        x -= m.right, y -= m.top;
        break;
    default:
        break; // PARENT_CENTER and values past the table: no margins
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    collectWidgets(layout);
    const Size layoutSize = layout->getLayoutContentSize();
    // Runs one pass per collected child, and each pass places every child whose sibling is already
    // placed. With order A then B, where A is placed against B and B against the parent, pass one
    // places B and pass two places A. Children in a cycle, or waiting on one, keep their old
    // positions.
    while (unlayoutChildCount_ > 0) {
        for (Widget* widget : widgetChildren_) {
            // Set before the calls below, which read the widget being placed from widget_.
            widget_ = widget;
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            // A child placed earlier in this pass is already a valid sibling for children later in
            // the same pass.
            if (!parameter || parameter->isPlaced()) continue;
            if (!calculateFinalPosition(layoutSize)) continue;
            addMargins();
            widget->setPosition(Vec2(finalPositionX_, finalPositionY_));
            parameter->setPlaced(true);
        }
        // Counts passes, not placements, so the loop ends after as many passes as children were
        // collected.
        --unlayoutChildCount_;
    }
    // Drops the per-pass pointers and the list so that nothing is held past the layout call.
    widget_ = nullptr;
    relativeWidgetLP_ = nullptr;
    widgetChildren_.clear();
}

} // namespace ember::ui
