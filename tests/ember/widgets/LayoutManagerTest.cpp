#include "ember/widgets/LayoutManager.h"

#include "ember/widgets/Layout.h"
#include "ember/widgets/LayoutParameter.h"
#include "tests/ember/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

using ui::Layout;
using ui::LayoutParameter;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// A widget of a fixed size that shows nothing.
Widget* box(const Size& size, const Vec2& anchor) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    widget->setAnchorPoint(anchor);
    return widget;
}

struct Placed {
    std::string name;
    Vec2 expected;
    Vec2 actual;
};

void expectPlaced(const std::vector<Placed>& rows) {
    for (const Placed& row : rows) {
        EXPECT_NEAR(row.actual.x, row.expected.x, 1e-4f)
            << row.name << ": actual (" << row.actual.x << ", " << row.actual.y << ")";
        EXPECT_NEAR(row.actual.y, row.expected.y, 1e-4f)
            << row.name << ": actual (" << row.actual.x << ", " << row.actual.y << ")";
    }
}

// A child of a linear layout: its size, anchor and parameter, and where
// the layout must put it.
struct LinearChild {
    const char* name;
    Size size;
    Vec2 anchor;
    Gravity gravity;
    Margin margin;
    Vec2 expected;
};

template <size_t N>
void expectLinearPlaced(const LinearChild (&children)[N], const std::vector<Widget*>& widgets) {
    ASSERT_EQ(widgets.size(), N);
    std::vector<Placed> rows;
    for (size_t i = 0; i < N; ++i)
        rows.push_back({children[i].name, children[i].expected, widgets[i]->getPosition()});
    expectPlaced(rows);
}

using LayoutManagerTest = test::WidgetTest;

// Three children with top margins of 10 stack down from the top edge, each
// below the previous one's bottom edge and bottom margin; x by gravity. A
// node without a parameter is passed over.
TEST_F(LayoutManagerTest, AVerticalLayoutStacksDownFromTheTop) {
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::LayoutType::VERTICAL);
    layout->setContentSize(Size(200, 150));
    const LinearChild children[] = {
        {"centre anchor, default side", Size(40, 20), Vec2(0.5f, 0.5f), Gravity::NONE, Margin(0, 10, 0, 0),
         Vec2(20, 130)},
        {"right", Size(60, 30), Vec2(0, 0), Gravity::RIGHT, Margin(5, 10, 0, 4), Vec2(145, 80)},
        {"centre horizontal, top-right anchor", Size(50, 20), Vec2(1, 1), Gravity::CENTER_HORIZONTAL,
         Margin(0, 10, 0, 0), Vec2(125, 66)},
    };
    std::vector<Widget*> widgets;
    for (const LinearChild& c : children) {
        Widget* widget = box(c.size, c.anchor);
        layout->addChild(widget);
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
        ASSERT_NE(parameter, nullptr) << c.name << ": the layout gives a linear parameter";
        parameter->setGravity(c.gravity);
        parameter->setMargin(c.margin);
        widgets.push_back(widget);
        if (widgets.size() == 1) {
            Node* plain = Layer::create();
            plain->setPosition(Vec2(7, 7));
            layout->addChild(plain);
        }
    }
    layout->requestDoLayout();
    expectLinearPlaced(children, widgets);
    EXPECT_EQ(layout->getChildren().at(1)->getPosition(), Vec2(7, 7));
}

TEST_F(LayoutManagerTest, AHorizontalLayoutStacksRightwardsFromTheLeft) {
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::LayoutType::HORIZONTAL);
    layout->setContentSize(Size(200, 100));
    const LinearChild children[] = {
        {"centre vertical", Size(40, 20), Vec2(0.5f, 0.5f), Gravity::CENTER_VERTICAL, Margin(5, 0, 3, 0),
         Vec2(25, 50)},
        {"bottom", Size(30, 40), Vec2(0, 0), Gravity::BOTTOM, Margin(0, 2, 0, 0), Vec2(48, -2)},
        {"default top, top-left anchor", Size(20, 10), Vec2(0, 1), Gravity::NONE, Margin(0, 4, 0, 0),
         Vec2(78, 96)},
    };
    std::vector<Widget*> widgets;
    for (const LinearChild& c : children) {
        Widget* widget = box(c.size, c.anchor);
        auto* parameter = LinearLayoutParameter::create();
        parameter->setGravity(c.gravity);
        parameter->setMargin(c.margin);
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
        EXPECT_EQ(widget->getLayoutParameter(), parameter) << c.name << ": a fitting parameter is kept";
        widgets.push_back(widget);
    }
    layout->requestDoLayout();
    expectLinearPlaced(children, widgets);
}

// Every alignment with its margins (1, 2, 3, 4 for left, top, right,
// bottom), for a 20 x 10 child with a centred anchor in a 200 x 100 layout,
// against a 40 x 20 sibling centred in the layout (its edges 80, 120, 40,
// 60). The child is added before the sibling, so the alignments against the
// sibling are placed in the second pass.
TEST_F(LayoutManagerTest, RelativeAlignmentsPlaceInTheParentOrAgainstASibling) {
    struct Row {
        int align;
        const char* relativeTo;
        Vec2 expected;
    };
    const Row rows[] = {
        {0, "base", Vec2(11, 93)},
        {1, "base", Vec2(11, 93)},
        {2, "base", Vec2(100, 93)},
        {3, "base", Vec2(187, 93)},
        {4, "base", Vec2(11, 50)},
        {5, "base", Vec2(100, 50)},
        {6, "base", Vec2(187, 50)},
        {7, "base", Vec2(11, 9)},
        {8, "base", Vec2(100, 9)},
        {9, "base", Vec2(187, 9)},
        {10, "base", Vec2(91, 69)},
        {11, "base", Vec2(100, 69)},
        {12, "base", Vec2(107, 69)},
        {13, "base", Vec2(67, 53)},
        {14, "base", Vec2(67, 50)},
        {15, "base", Vec2(67, 49)},
        {16, "base", Vec2(131, 53)},
        {17, "base", Vec2(131, 50)},
        {18, "base", Vec2(131, 49)},
        {19, "base", Vec2(91, 33)},
        {20, "base", Vec2(100, 33)},
        {21, "base", Vec2(107, 33)},
        {22, "base", Vec2(0, 0)},
        {-1, "base", Vec2(0, 0)},
        // A sibling that does not exist: the parent's origin plus margins.
        {11, "nobody", Vec2(0, 4)},
        {19, "", Vec2(1, -2)},
    };
    std::vector<Placed> placed;
    for (const Row& row : rows) {
        Layout* layout = Layout::create();
        layout->setLayoutType(Layout::LayoutType::RELATIVE);
        layout->setContentSize(Size(200, 100));
        Widget* child = box(Size(20, 10), Vec2(0.5f, 0.5f));
        Widget* base = box(Size(40, 20), Vec2(0.5f, 0.5f));
        layout->addChild(child);
        layout->addChild(base);
        auto* childParameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        auto* baseParameter = dynamic_cast<RelativeLayoutParameter*>(base->getLayoutParameter());
        ASSERT_NE(childParameter, nullptr);
        ASSERT_NE(baseParameter, nullptr);
        baseParameter->setAlign(Align::PARENT_CENTER);
        baseParameter->setRelativeName("base");
        childParameter->setAlign(static_cast<Align>(row.align));
        childParameter->setRelativeToWidgetName(row.relativeTo);
        childParameter->setMargin(Margin(1, 2, 3, 4));
        layout->requestDoLayout();
        EXPECT_EQ(base->getPosition(), Vec2(100, 50));
        EXPECT_TRUE(childParameter->isPlaced()) << row.align;
        placed.push_back({"align " + std::to_string(row.align) + " to \"" + row.relativeTo + "\"",
                          row.expected, child->getPosition()});
    }
    expectPlaced(placed);
}

// Two children placed against each other are never placed: the passes end
// and both stay where they were.
TEST_F(LayoutManagerTest, ACycleOfSiblingsEndsUnplaced) {
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::LayoutType::RELATIVE);
    layout->setContentSize(Size(200, 100));
    Widget* a = box(Size(20, 10), Vec2::ZERO);
    Widget* b = box(Size(20, 10), Vec2::ZERO);
    a->setPosition(Vec2(5, 6));
    b->setPosition(Vec2(7, 8));
    layout->addChild(a);
    layout->addChild(b);
    auto* pa = dynamic_cast<RelativeLayoutParameter*>(a->getLayoutParameter());
    auto* pb = dynamic_cast<RelativeLayoutParameter*>(b->getLayoutParameter());
    pa->setRelativeName("a");
    pb->setRelativeName("b");
    pa->setRelativeToWidgetName("b");
    pb->setRelativeToWidgetName("a");
    pa->setAlign(Align::ABOVE_LEFT);
    pb->setAlign(Align::BELOW_LEFT);
    layout->requestDoLayout();
    EXPECT_FALSE(pa->isPlaced());
    EXPECT_FALSE(pb->isPlaced());
    EXPECT_EQ(a->getPosition(), Vec2(5, 6));
    EXPECT_EQ(b->getPosition(), Vec2(7, 8));
}

// Changing the type hands every widget child a parameter of the new kind;
// the old one is kept under its own kind.
TEST_F(LayoutManagerTest, ChangingTheTypeSuppliesFittingParameters) {
    Layout* layout = Layout::create();
    Widget* child = box(Size(10, 10), Vec2::ZERO);
    layout->addChild(child);
    EXPECT_EQ(child->getLayoutParameter(), nullptr) << "absolute layouts give none";
    layout->setLayoutType(Layout::LayoutType::VERTICAL);
    LayoutParameter* linear = child->getLayoutParameter();
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getLayoutType(), ui::LayoutParameterType::LINEAR);
    layout->setLayoutType(Layout::LayoutType::HORIZONTAL);
    EXPECT_EQ(child->getLayoutParameter(), linear) << "a linear parameter fits both stacks";
    layout->setLayoutType(Layout::LayoutType::RELATIVE);
    ASSERT_NE(child->getLayoutParameter(), nullptr);
    EXPECT_EQ(child->getLayoutParameter()->getLayoutType(), ui::LayoutParameterType::RELATIVE);
    EXPECT_EQ(child->getLayoutParameter(ui::LayoutParameterType::LINEAR), linear);
}

} // namespace
} // namespace ember
