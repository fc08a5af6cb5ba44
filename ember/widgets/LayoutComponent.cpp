/*
 * Sizes and places a node inside its parent from fractions, margins and stretch settings, held on
 * a LayoutComponent kept under one fixed name. The setters only store values, except those for
 * percent width and height, which resize the owner at once and re-derive its margins from where it
 * then stands. refreshLayout reads the parent's size and the owner's anchor, runs applyAxis once
 * for x and once for y on local copies of the owner's size and position, and writes both back. It
 * then repeats on each child that carries a component under the same name. Nothing changes while
 * the component is inactive or the owner has no parent.
 */
#include "ember/widgets/LayoutComponent.h"

#include "ember/foundation/base/Vector.h"
#include "ember/graphics/nodes/Node.h"

#include <algorithm>
#include <new>

namespace ember::ui {

const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

namespace {

using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

// One axis of refreshLayout: parent length, anchor, the owner's length and
// position, and the component's settings for that axis (low is the left or
// bottom margin, high the right or top one).
struct Axis {
    float parent, anchor;
    // References into refreshLayout's local copies: applyAxis writes its results through them, and
    // nothing reaches the owner until refreshLayout sets them back.
    float& length;
    float& position;
    int edge; // NONE 0, low edge 1, high edge 2, centre 3
    float low, high;
    bool stretch, percentLengthEnabled, positionPercentEnabled, percentOnly;
    float percentLength, positionPercent;
};

// A share of the parent's length; never below 0, and 0 for a NaN percent.
float percentLengthOf(float parent, float percent) {
    // Example: parent 300 and percent 0.5 give 150, while percent -0.2 gives -60, which is clamped
    // to 0.
    const float length = parent * percent;
    return length > 0.0f ? length : 0.0f;
}

// Low and high edges keep one margin fixed, the centre case either stretches between both margins
// or places by positionPercent, and NONE applies only what is enabled; whatever the chosen case
// leaves alone keeps the owner's current value.
void applyAxis(const Axis& a) {
    const float percentLength = percentLengthOf(a.parent, a.percentLength);
    switch (a.edge) {
    case 0:
        if (a.stretch && !a.percentOnly) {
            a.length = percentLength;
            a.position = a.low + a.length * a.anchor;
        } else {
            if (a.positionPercentEnabled) a.position = a.parent * a.positionPercent;
            if (a.percentLengthEnabled) a.length = percentLength;
        }
        break;
    case 1:
    case 2:
        if (a.percentOnly) break;
        if (a.percentLengthEnabled || a.stretch) a.length = percentLength;
        a.position =
            a.edge == 1 ? a.low + a.length * a.anchor : a.parent - (a.high + (1 - a.anchor) * a.length);
        break;
    case 3:
        if (a.percentOnly) break;
        if (a.stretch) {
            // Example: parent 200 and margins 10 and 30 give length 160 and, with anchor 0.5,
            // position 90; margins wider than the parent give length 0.
            a.length = std::max(0.0f, a.parent - a.low - a.high);
            a.position = a.low + a.length * a.anchor;
        } else {
            if (a.percentLengthEnabled) a.length = percentLength;
            // In the centre case the position comes from positionPercent whatever its flag says:
            // parent 200 and 0.5 give 100.
            a.position = a.parent * a.positionPercent;
        }
        break;
    default:
        break;
    }
}

} // namespace

LayoutComponent* LayoutComponent::create() {
    return initAndAutorelease(new (std::nothrow) LayoutComponent(), &LayoutComponent::init);
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (!node) return nullptr;
    // The cast yields null when something of another type sits under this name, and then a new
    // component is made and offered to addComponent.
    if (auto* found = dynamic_cast<LayoutComponent*>(node->getComponent(COMPONENT_NAME))) return found;
    LayoutComponent* component = create();
    // A null from create or a refused addComponent both give null, so callers get an attached
    // component or nothing.
    if (!component || !node->addComponent(component)) return nullptr;
    return component;
}

bool LayoutComponent::init() {
    if (!Component::init()) return false;
    setName(COMPONENT_NAME);
    return true;
}

void LayoutComponent::setPercentSizeEnabled(bool enabled) {
    percentWidthEnabled_ = enabled;
    percentHeightEnabled_ = enabled;
}

void LayoutComponent::setPercentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent) {
    percentWidth_ = percent;
    Node* parent = owner_ ? owner_->getParent() : nullptr;
    if (!parent) return;
    Size size = owner_->getContentSize();
    size.width = percentLengthOf(parent->getContentSize().width, percent);
    owner_->setContentSize(size);
    // Runs after the resize because the margins depend on the new width, so a later refreshLayout
    // keeps the owner where it now stands.
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percent) {
    percentHeight_ = percent;
    Node* parent = owner_ ? owner_->getParent() : nullptr;
    if (!parent) return;
    Size size = owner_->getContentSize();
    size.height = percentLengthOf(parent->getContentSize().height, percent);
    owner_->setContentSize(size);
    refreshVerticalMargin();
}

void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = owner_ ? owner_->getParent() : nullptr;
    if (!parent) return;
    const float x = owner_->getPosition().x;
    const float anchor = owner_->getAnchorPoint().x;
    const float width = owner_->getContentSize().width;
    // The left margin is the owner's left edge: x 50, anchor 0.5 and width 40 give 30, and with a
    // parent width of 200 the right margin is 200 - (50 + 20) = 130.
    leftMargin_ = x - anchor * width;
    rightMargin_ = parent->getContentSize().width - (x + (1 - anchor) * width);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = owner_ ? owner_->getParent() : nullptr;
    if (!parent) return;
    const float y = owner_->getPosition().y;
    const float anchor = owner_->getAnchorPoint().y;
    const float height = owner_->getContentSize().height;
    bottomMargin_ = y - anchor * height;
    topMargin_ = parent->getContentSize().height - (y + (1 - anchor) * height);
}

void LayoutComponent::refreshLayout() {
    if (!active_ || !owner_) return;
    Node* parent = owner_->getParent();
    if (!parent) return;
    const Size parentSize = parent->getContentSize();
    const Vec2 anchor = owner_->getAnchorPoint();
    Size size = owner_->getContentSize();
    Vec2 position = owner_->getPosition();

    // Aggregate initialisation in Axis field order; the horizontal pass uses the left margin as
    // low and the right as high, and the enum's int value selects the case.
    applyAxis({parentSize.width, anchor.x, size.width, position.x, static_cast<int>(horizontalEdge_),
               leftMargin_, rightMargin_, stretchWidthEnabled_, percentWidthEnabled_,
               positionPercentXEnabled_, percentOnly_, percentWidth_, positionPercentX_});
    applyAxis({parentSize.height, anchor.y, size.height, position.y, static_cast<int>(verticalEdge_),
               bottomMargin_, topMargin_, stretchHeightEnabled_, percentHeightEnabled_,
               positionPercentYEnabled_, percentOnly_, percentHeight_, positionPercentY_});

    // Held: resizing may run the owner's own reactions.
    Node* owner = owner_;
    owner->retain();
    owner->setPosition(position);
    owner->setContentSize(size);
    // A copy: a child's refresh must not change the list being walked.
    const Vector<Node*> children = owner->getChildren();
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(COMPONENT_NAME));
        // Skips a child that has no parent any more; the list is a copy, so it can still hold
        // children removed after it was taken.
        if (component && child->getParent()) component->refreshLayout();
    }
    owner->release();
}

} // namespace ember::ui
