// Layout: moving the focus between widgets in stacks of layouts.

#include "ember/widgets/Layout.h"

#include "ember/foundation/debug/Log.h"

#include <cfloat>
#include <cmath>

namespace ember::ui {

namespace {

using Direction = Widget::FocusDirection;

bool isHorizontal(Direction d) {
    return d == Direction::LEFT || d == Direction::RIGHT;
}

bool isVertical(Direction d) {
    return d == Direction::UP || d == Direction::DOWN;
}

// Focus moves hop between nested layouts by calling each other; a tree that
// sends the focus round in a circle must end somewhere.
constexpr int MAX_FOCUS_DEPTH = 64;
// Shared by every Layout: counts the findFocusTarget calls now on the stack, whichever layout they
// run on.
int focusDepth = 0;

class DepthGuard {
public:
    DepthGuard() { ++focusDepth; }
    ~DepthGuard() { --focusDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    // The guard has already counted its own call, so the 65th nested call is the first refused.
    bool tooDeep() const { return focusDepth > MAX_FOCUS_DEPTH; }
};

// The first widget child at or after index, wrapping to the first child
// (forward), or at or before it, wrapping to the last (backward).
Widget* widgetChildFrom(const Vector<Node*>& children, ssize_t index, bool forward) {
    const ssize_t count = children.size();
    for (ssize_t step = 0; step < count; ++step) {
        ssize_t at = forward ? index + step : index - step;
        // Wraps both ways: with 5 children, -1 maps to 4 and 7 to 2. No children means no
        // iterations, so the modulo never divides by zero.
        at = ((at % count) + count) % count;
        if (auto* widget = dynamic_cast<Widget*>(children.at(at))) return widget;
    }
    return nullptr;
}

} // namespace

// Two modes: when this layout holds the focus or is being handed it, the focus goes into a child
// or up to the parent layout; otherwise current moves among this layout's children along its axis.
Widget* Layout::findFocusTarget(FocusDirection direction, Widget* current) {
    DepthGuard guard;
    if (guard.tooDeep()) {
        log("Layout: focus search nested too deep, the focus stays");
        return current;
    }
    if (isFocused() || isFocusPassing_) {
        isFocusPassing_ = false;
        Widget* found = nullptr;
        if (passFocusToChild_) {
            found = passFocusToChild(direction, current);
            // A plain widget or null is final; a layout result means the focus did not settle on a
            // plain widget, so the search climbs to a parent layout if there is one.
            if (!found || !found->isLayout()) return found;
        }
        if (auto* parent = dynamic_cast<Layout*>(parent_)) {
            parent->isFocusPassing_ = true;
            // The parent is marked as being handed the focus and searches again with this layout
            // as its current child.
            return parent->findFocusTarget(direction, this);
        }
        return passFocusToChild_ ? found : this;
    }
    if (!current) return nullptr;
    if (!current->isFocused() && !current->isLayout()) return current;

    bool leaves = false;
    switch (layoutType_) {
    case LayoutType::HORIZONTAL:
        if (direction == FocusDirection::LEFT) return previousFocusedWidget(direction, current);
        if (direction == FocusDirection::RIGHT) return nextFocusedWidget(direction, current);
        // A move across the layout's axis leaves it, as UP or DOWN in a horizontal layout; any
        // other layout type keeps current.
        leaves = isVertical(direction);
        break;
    case LayoutType::VERTICAL:
        if (direction == FocusDirection::UP) return previousFocusedWidget(direction, current);
        if (direction == FocusDirection::DOWN) return nextFocusedWidget(direction, current);
        leaves = isHorizontal(direction);
        break;
    default:
        break;
    }
    if (!leaves) return current;
    // At the far end of every enclosing stack, with no looping ancestor on that axis, the focus
    // stays; otherwise the base widget search runs from this layout.
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(this, direction))
        return current;
    return Widget::findFocusTarget(direction, this);
}

Widget* Layout::nextFocusedWidget(FocusDirection direction, Widget* current) {
    return stepFocus(direction, current, true);
}

Widget* Layout::previousFocusedWidget(FocusDirection direction, Widget* current) {
    return stepFocus(direction, current, false);
}

Widget* Layout::focusOn(FocusDirection direction, Widget* current, Widget* target) {
    if (auto* layout = dynamic_cast<Layout*>(target)) {
        layout->isFocusPassing_ = true;
        // The flag sends the target's findFocusTarget into its hand-over branch, with the layout
        // itself as current.
        return layout->findFocusTarget(direction, layout);
    }
    dispatchFocusEvent(current, target);
    return target;
}

Widget* Layout::stepFocus(FocusDirection direction, Widget* current, bool forward) {
    const ssize_t count = children_.size();
    Widget* at = current;
    const ssize_t start = children_.getIndex(current);
    ssize_t index = forward ? start + 1 : start - 1;
    // Each step passes a child or wraps once: bounded even when no widget
    // child takes the focus.
    for (ssize_t steps = 0; steps <= 2 * count + 1; ++steps) {
        // While in range, widgetChildFrom may wrap to find a widget; a disabled one becomes the
        // new starting point and the search goes on beyond it.
        if (index >= 0 && index < count) {
            Widget* next = widgetChildFrom(children_, index, forward);
            if (!next) return at;
            if (!next->isFocusEnabled()) {
                at = next;
                index = children_.getIndex(next) + (forward ? 1 : -1);
                continue;
            }
            return focusOn(direction, at, next);
        }
        if (loopFocus_) {
            if (hasFocusEnabledWidgetChild()) {
                // Example: with 3 children, current at index 2 and moving forward, index 3 is out
                // of range, so the search restarts at 0 while some child can take the focus.
                index = forward ? 0 : count - 1;
                continue;
            }
        } else if (!isLastWidgetInContainer(at, direction) ||
                   isWidgetAncestorSupportLoopFocus(this, direction)) {
            // Without looping, the move leaves this layout unless it sits at the end of every
            // enclosing stack and no ancestor loops on this axis.
            return Widget::findFocusTarget(direction, this);
        }
        // Reached with looping on but no focus-enabled child, or at a dead end: a layout stays as
        // it is, and a widget gives way to getCurrentFocusedWidget.
        return at->isLayout() ? at : getCurrentFocusedWidget();
    }
    return at;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    if (!hasFocusEnabledWidgetChild()) return this;
    Widget* focused = getCurrentFocusedWidget();
    bool nearest = true;
    if (focused) {
        const Vec2 from = getWorldCenterPoint(focused);
        Widget* first = findFirstWidget();
        const Vec2 to = first ? getWorldCenterPoint(first) : from;
        switch (direction) {
        case FocusDirection::LEFT:
            // The focused widget's centre is compared with the first widget's along the move:
            // moving RIGHT from x 10 with the first widget at x 50 picks the nearest child, and
            // from x 80 the farthest. With no focused widget the nearest is used.
            nearest = from.x > to.x;
            break;
        case FocusDirection::RIGHT:
            nearest = from.x <= to.x;
            break;
        case FocusDirection::UP:
            nearest = from.y < to.y;
            break;
        case FocusDirection::DOWN:
            nearest = from.y > to.y;
            break;
        }
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) {
            return findNearestChildIndex(d, base);
        };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) {
            return findFarthestChildIndex(d, base);
        };
    }
    int index = onPassFocusToChild(direction, focused);
    // An out-of-range result falls back to the first child; widgetChildFrom then takes the first
    // widget child from there, wrapping, whether or not it is focus-enabled.
    if (index < 0 || index >= children_.size()) index = 0;
    Widget* target = widgetChildFrom(children_, index, true);
    if (!target) return this;
    return focusOn(direction, current, target);
}

int Layout::findNearestChildIndex(FocusDirection direction, Widget* baseWidget) {
    return findChildIndex(direction, baseWidget, true);
}

int Layout::findFarthestChildIndex(FocusDirection direction, Widget* baseWidget) {
    return findChildIndex(direction, baseWidget, false);
}

int Layout::findChildIndex(FocusDirection direction, Widget* baseWidget, bool nearest) {
    // Without a base widget the first focus-enabled widget child wins, or index 0 when there is
    // none.
    if (!baseWidget || baseWidget == this) {
        for (ssize_t i = 0; i < children_.size(); ++i) {
            auto* widget = dynamic_cast<Widget*>(children_.at(i));
            if (widget && widget->isFocusEnabled()) return static_cast<int>(i);
        }
        return 0;
    }
    const int value = static_cast<int>(direction);
    if (value < 0 || value > 3) return 0;
    float best = nearest ? FLT_MAX : -FLT_MAX;
    int found = 0;
    for (ssize_t i = 0; i < children_.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(children_.at(i));
        if (!widget || !widget->isFocusEnabled()) continue;
        const float distance = distanceFrom(widget, baseWidget, nearest);
        // Strict comparisons keep the earlier child on ties; with no focus-enabled widget child
        // the result stays 0.
        if (nearest ? distance < best : distance > best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

float Layout::distanceFrom(Widget* widget, Widget* baseWidget, bool nearest) {
    auto* layout = dynamic_cast<Layout*>(widget);
    if (!layout) return getWorldCenterPoint(widget).distance(getWorldCenterPoint(baseWidget));
    // A nested layout is as near (far) as its nearest (farthest) widget; an
    // empty one is never chosen.
    float best = nearest ? FLT_MAX : -FLT_MAX;
    for (Node* child : layout->children_) {
        auto* inner = dynamic_cast<Widget*>(child);
        if (!inner || !inner->isFocusEnabled()) continue;
        const float distance = distanceFrom(inner, baseWidget, nearest);
        if (nearest ? distance < best : distance > best) best = distance;
    }
    // Only layout distances are truncated: a layout at 12.7 counts as 12, so it beats a widget at
    // 12.3 in a search for the nearest.
    return std::trunc(best);
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    auto* layout = dynamic_cast<Layout*>(widget);
    // A layout's accumulated size stands in for its content size; the centre is taken in the
    // widget's local space and converted to world space.
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

Size Layout::getLayoutAccumulatedSize() const {
    Size sum;
    int counted = 0;
    for (Node* child : children_) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            sum.width += inner.width;
            sum.height += inner.height;
            ++counted;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            // A widget without a parameter has no margins to add.
            const LayoutParameter* parameter = widget->getLayoutParameter();
            const Margin margin = parameter ? parameter->getMargin() : Margin();
            const Size& size = widget->getContentSize();
            // Half of each margin pair is added: width 100 with margins 10 and 20 counts as 115.
            sum.width += size.width + (margin.left + margin.right) / 2;
            sum.height += size.height + (margin.top + margin.bottom) / 2;
            ++counted;
        }
    }
    if (counted == 0) return sum;
    // Across a stack its sizes do not add up: take their average.
    if (layoutType_ == LayoutType::VERTICAL) sum.width -= (counted - 1) * (sum.width / counted);
    if (layoutType_ == LayoutType::HORIZONTAL) sum.height -= (counted - 1) * (sum.height / counted);
    return sum;
}

Widget* Layout::findFirstWidget() const {
    // Depth first: the first widget below this layout.
    for (Node* child : children_) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            // The first layout child ends the search with its first widget, or with the layout
            // itself when it has none; later siblings are not examined.
            if (Widget* inner = layout->findFirstWidget()) return inner;
            return layout;
        }
        if (auto* widget = dynamic_cast<Widget*>(child)) return widget;
    }
    return nullptr;
}

bool Layout::hasFocusEnabledWidgetChild() const {
    for (Node* child : children_) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    // Climbs through layout parents; at each, the child must sit at the end facing the move (index
    // 0 for LEFT or UP, last for RIGHT or DOWN), and moves across that parent's axis pass on up. A
    // parent of another layout type answers false, and a non-layout parent answers true.
    for (Widget* at = widget; at;) {
        auto* parent = dynamic_cast<Layout*>(at->getParent());
        if (!parent) return true;
        const ssize_t index = parent->children_.getIndex(at);
        const ssize_t last = parent->children_.size() - 1;
        switch (parent->layoutType_) {
        case LayoutType::HORIZONTAL:
            if (direction == FocusDirection::LEFT && index != 0) return false;
            if (direction == FocusDirection::RIGHT && index != last) return false;
            break;
        case LayoutType::VERTICAL:
            if (direction == FocusDirection::UP && index != 0) return false;
            if (direction == FocusDirection::DOWN && index != last) return false;
            break;
        default:
            return false;
        }
        at = parent;
    }
    return true;
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    // Starts at the widget's parent, so the widget's own loopFocus_ is not consulted; only looping
    // ancestors count, and the first looping ancestor of another layout type ends the search with
    // false.
    for (auto* layout = dynamic_cast<Layout*>(widget->getParent()); layout;
         layout = dynamic_cast<Layout*>(layout->getParent())) {
        if (!layout->loopFocus_) continue;
        switch (layout->layoutType_) {
        case LayoutType::HORIZONTAL:
            if (isHorizontal(direction)) return true;
            break;
        case LayoutType::VERTICAL:
            if (isVertical(direction)) return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

} // namespace ember::ui
