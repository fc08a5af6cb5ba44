/*
 * Tests how LayoutComponent places and sizes its owner within the owner's parent. A component is
 * set up with edges, margins, percent positions, percent sizes, stretching and percent-only mode,
 * then refreshLayout is called and the owner's position and content size are checked. Most cases
 * build a fresh parent and owner, so cases do not affect each other. The tests also cover panels
 * inside a ui::Layout, fractions that are negative or not a number, an owner with no parent, and a
 * refresh carried down to a grandchild.
 */
#include "ember/widgets/LayoutComponent.h"

#include "ember/graphics/nodes/Layer.h"
#include "ember/widgets/Layout.h"
#include "ember/widgets/Widget.h"
#include "tests/ember/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace ember {
namespace {

using ui::LayoutComponent;
using ui::Widget;
using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

// Turning off content adapting makes the asked size stick, so the component's size changes are the
// only ones seen.
Widget* sizedWidget(const Size& size) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    return widget;
}

using LayoutComponentTest = test::WidgetTest;

// A 40 x 20 owner with a centred anchor at (30, 40) in a 200 x 100 parent;
// each row sets up its component and expects the owner's x and width (or y
// and height) after a refresh.
TEST_F(LayoutComponentTest, EdgesPercentsAndStretchesPlaceTheOwner) {
    struct Row {
        const char* name;
        std::function<void(LayoutComponent*)> configure;
        bool vertical;
        float position, length;
    };
    // The 40 x 20 owner centred at (30, 40) starts with a left margin of 10 and a right margin of
    // 150. Each expected number below follows from the 200-wide parent.
    const Row rows[] = {
        {"stretch between margins wider than the parent",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::EDGE_CENTER);
             c->setStretchWidthEnabled(true);
             // 200 - 150 - 100 = -50 wide, which is clamped to 0. The zero-wide owner then stands
             // at the left margin, at x = 150.
             c->setLeftMargin(150);
             c->setRightMargin(100);
         },
         false, 150, 0},
        {"right edge with a percent width",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::EDGE_RIGHT);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.25f);
             // The width is 0.25 x 200 = 50 and the right edge is at 200 - 10 = 190, so the centre
             // is at 190 - 25 = 165.
             c->setRightMargin(10);
         },
         false, 165, 50},
        {"left edge with a percent width",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::EDGE_LEFT);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.5f);
             // The width is 100 and the left edge is at 20, so the centre is at 70.
             c->setLeftMargin(20);
         },
         false, 70, 100},
        {"no edge, percent position",
         [](LayoutComponent* c) {
             c->setPositionPercentXEnabled(true);
             // With no edge, only the position changes: x = 0.25 x 200 = 50, and the width stays
             // 40.
             c->setPositionPercentX(0.25f);
         },
         false, 50, 40},
        {"no edge, stretched takes the percent width from the left margin",
         [](LayoutComponent* c) {
             c->setStretchWidthEnabled(true);
             c->setPercentWidth(0.5f);
             // The width is 0.5 x 200 = 100, placed from the left margin: 5 + 50 = 55.
             c->setLeftMargin(5);
         },
         false, 55, 100},
        {"percent only leaves an edge alone",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::EDGE_LEFT);
             c->setPercentOnlyEnabled(true);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.5f);
             // In percent-only mode the left edge and margin are ignored, so x stays at 30 while
             // the width becomes 100.
             c->setLeftMargin(20);
         },
         false, 30, 100},
        {"percent only still applies percents without an edge",
         [](LayoutComponent* c) {
             c->setPercentOnlyEnabled(true);
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.5f);
             c->setPercentWidthEnabled(true);
             // x = 0.5 x 200 = 100 and the width is 0.1 x 200 = 20.
             c->setPercentWidth(0.1f);
         },
         false, 100, 20},
        {"centre edge with a percent width",
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::EDGE_CENTER);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.3f);
             c->setPositionPercentX(0.5f);
         },
         false, 100, 60},
        {"top edge with a percent height",
         [](LayoutComponent* c) {
             c->setVerticalEdge(VEdge::EDGE_TOP);
             c->setPercentHeightEnabled(true);
             c->setPercentHeight(0.2f);
             // The height is 0.2 x 100 = 20 and the top is at 100 - 5 = 95, so the centre is at
             // 85.
             c->setTopMargin(5);
         },
         true, 85, 20},
    };
    for (const Row& row : rows) {
        // The parent is not added to the scene; it is autoreleased and lives until the frame ends.
        Node* parent = Layer::create();
        parent->setContentSize(Size(200, 100));
        Widget* owner = sizedWidget(Size(40, 20));
        owner->setPosition(Vec2(30, 40));
        parent->addChild(owner);
        // Binding adds the component to the owner, so configuring it after the owner joins its
        // parent lets the margins be read from that parent.
        LayoutComponent* component = LayoutComponent::bindLayoutComponent(owner);
        ASSERT_NE(component, nullptr);
        row.configure(component);
        component->refreshLayout();
        const float position = row.vertical ? owner->getPosition().y : owner->getPosition().x;
        const float length = row.vertical ? owner->getContentSize().height : owner->getContentSize().width;
        EXPECT_FLOAT_EQ(position, row.position)
            << row.name << ": actual " << position << ", length " << length;
        EXPECT_FLOAT_EQ(length, row.length) << row.name << ": actual " << length << ", position " << position;
    }
}

// Two panels in a 400 x 240 layout, each 1 x 1 at the layout's corner until
// its component is set up and refreshed; each row expects the panel's
// rectangle in the layout after a frame.
TEST_F(LayoutComponentTest, PercentSizesEdgesAndStretchesPlacePanelsInALayout) {
    struct Row {
        const char* name;
        std::function<void(LayoutComponent*)> configure;
        Rect expected;
    };
    const Row rows[] = {
        {"half the size at the top right",
         [](LayoutComponent* c) {
             // Setting a percent size takes the margins from where the
             // panel stands: margins after it.
             c->setPercentSizeEnabled(true);
             // 0.5 of the 400 x 240 layout gives a 200 x 120 panel. The margins of 10 put its
             // corner at (400 - 10 - 200, 240 - 10 - 120) = (190, 110).
             c->setPercentSize(Vec2(0.5f, 0.5f));
             c->setHorizontalEdge(HEdge::EDGE_RIGHT);
             c->setVerticalEdge(VEdge::EDGE_TOP);
             c->setRightMargin(10);
             c->setTopMargin(10);
         },
         Rect(190, 110, 200, 120)},
        {"a quarter high at the bottom, stretched between side margins",
         [](LayoutComponent* c) {
             c->setPercentHeightEnabled(true);
             c->setPercentHeight(0.25f);
             c->setHorizontalEdge(HEdge::EDGE_CENTER);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(20);
             c->setRightMargin(20);
             c->setVerticalEdge(VEdge::EDGE_BOTTOM);
             // The height is 0.25 x 240 = 60, the stretched width is 400 - 20 - 20 = 360 starting
             // at x = 20, and the bottom margin puts it at y = 10.
             c->setBottomMargin(10);
         },
         Rect(20, 10, 360, 60)},
    };
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(400, 240));
    layout->setPosition(Vec2(40, 40));
    scene_->addChild(layout);
    std::vector<ui::Layout*> panels;
    for (const Row& row : rows) {
        ui::Layout* panel = ui::Layout::create();
        panel->setContentSize(Size(1, 1));
        // A layout's child has its anchor at the corner, so the expected rectangles take the
        // position as their origin.
        layout->addChild(panel);
        LayoutComponent* component = LayoutComponent::bindLayoutComponent(panel);
        ASSERT_NE(component, nullptr) << row.name;
        row.configure(component);
        component->refreshLayout();
        panels.push_back(panel);
    }
    // The rectangles are read after a frame, so the check covers the panels as the layout leaves
    // them after drawing.
    frame();
    for (size_t i = 0; i < panels.size(); ++i) {
        const Rect actual(panels[i]->getPosition(), panels[i]->getContentSize());
        EXPECT_TRUE(actual.equals(rows[i].expected))
            << rows[i].name << ": actual (" << actual.origin.x << ", " << actual.origin.y << ", "
            << actual.size.width << ", " << actual.size.height << ")";
    }
}

// A size taken from a fraction of the parent is never below 0: a negative
// or NaN fraction gives 0, set directly or applied by a refresh.
TEST_F(LayoutComponentTest, AFractionBelowZeroOrNotANumberGivesNoSize) {
    // A NaN fraction fails every comparison, so it is listed apart from the negative ones.
    for (float percent : {-0.5f, std::nanf(""), -INFINITY}) {
        // Failures inside the loop are labelled with the fraction that caused them.
        SCOPED_TRACE(percent);
        Node* parent = Layer::create();
        parent->setContentSize(Size(200, 100));
        Widget* owner = sizedWidget(Size(40, 20));
        owner->setAnchorPoint(Vec2::ZERO);
        owner->setPosition(Vec2(30, 40));
        parent->addChild(owner);
        LayoutComponent* component = LayoutComponent::bindLayoutComponent(owner);
        ASSERT_NE(component, nullptr);

        // The owner is now 0 wide, anchored at its corner at x = 30, so the right margin becomes
        // 200 - 30 - 0 = 170.
        component->setPercentSize(Vec2(percent, percent));
        EXPECT_EQ(owner->getContentSize(), Size(0, 0)) << "set directly";
        EXPECT_FLOAT_EQ(component->getLeftMargin(), 30);
        EXPECT_FLOAT_EQ(component->getRightMargin(), 170);

        // The size is restored but the margins computed above are kept. So the refresh below works
        // from a left margin of 30 and a top margin of 100 - 40 - 0 = 60.
        owner->setContentSize(Size(40, 20));
        component->setPercentSizeEnabled(true);
        component->setHorizontalEdge(HEdge::EDGE_LEFT);
        component->setVerticalEdge(VEdge::EDGE_TOP);
        component->refreshLayout();
        EXPECT_EQ(owner->getContentSize(), Size(0, 0)) << "refreshed";
        EXPECT_FLOAT_EQ(owner->getPosition().x, 30);
        // With the left edge and a 0-high owner, x = 30 and y = 100 - 60 - 0 = 40: the refresh
        // keeps the position and applies only the clamped size.
        EXPECT_FLOAT_EQ(owner->getPosition().y, 40);
    }
}

TEST_F(LayoutComponentTest, WithoutAParentNothingChanges) {
    Widget* owner = sizedWidget(Size(40, 20));
    owner->setPosition(Vec2(30, 40));
    LayoutComponent* component = LayoutComponent::bindLayoutComponent(owner);
    ASSERT_NE(component, nullptr);
    // A second bind finds the component already on the node instead of adding another.
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(owner), component) << "one component per node";
    EXPECT_EQ(component->getName(), "__ui_layout");
    component->setPercentSizeEnabled(true);
    component->setPercentSize(Vec2(0.5f, 0.5f));
    component->setPositionPercentXEnabled(true);
    component->setPositionPercentX(0.5f);
    // Without a parent there is no size to take fractions from or margins to measure, so the
    // refresh changes nothing.
    component->refreshLayout();
    EXPECT_EQ(owner->getPosition(), Vec2(30, 40));
    EXPECT_EQ(owner->getContentSize(), Size(40, 20));
}

// A refresh runs on down through every child with a component, so a
// grandchild follows its resized parent; a widget's percent size goes to its
// component when it uses one.
TEST_F(LayoutComponentTest, ARefreshReachesGrandchildren) {
    Node* top = Layer::create();
    top->setContentSize(Size(200, 100));
    Widget* child = sizedWidget(Size(10, 10));
    child->setAnchorPoint(Vec2::ZERO);
    top->addChild(child);
    Widget* grandchild = sizedWidget(Size(10, 10));
    grandchild->setAnchorPoint(Vec2::ZERO);
    child->addChild(grandchild);

    // With the component enabled, the widget's percent size is handled by its component: 0.5 of
    // 200 x 100 gives 100 x 50.
    child->setLayoutComponentEnabled(true);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(child->getContentSize(), Size(100, 50));
    LayoutComponent* inner = LayoutComponent::bindLayoutComponent(grandchild);
    inner->setPercentSizeEnabled(true);
    inner->setPercentSize(Vec2(0.5f, 0.5f));
    // 0.5 of the child's 100 x 50 gives 50 x 25.
    EXPECT_EQ(grandchild->getContentSize(), Size(50, 25));

    top->setContentSize(Size(400, 200));
    // Only the child's component is refreshed, yet the grandchild also follows: it becomes 0.5 of
    // the new 200 x 100.
    LayoutComponent::bindLayoutComponent(child)->refreshLayout();
    EXPECT_EQ(child->getContentSize(), Size(200, 100));
    EXPECT_EQ(grandchild->getContentSize(), Size(100, 50));
}

} // namespace
} // namespace ember
