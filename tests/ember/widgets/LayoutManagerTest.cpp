#include "ember/widgets/LayoutManager.h"

#include "ember/graphics/nodes/Layer.h"
#include "ember/widgets/Layout.h"
#include "ember/widgets/LayoutParameter.h"
#include "tests/ember/widgets/LayoutChildren.h"
#include "tests/ember/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <functional>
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

// How a child joins its layout, as a caller has it join.
using Join = std::function<void(Layout*, Widget*)>;

// Added, then the linear parameter the layout gave it set up.
Join linear(Gravity gravity, const Margin& margin) {
    return [=](Layout* layout, Widget* widget) {
        layout->addChild(widget);
        EXPECT_NE(test::setLinear(widget, gravity, margin), nullptr) << "the layout gives a linear parameter";
    };
}

// Given a linear parameter of its own, then added.
Join ownLinear(Gravity gravity, const Margin& margin) {
    return [=](Layout* layout, Widget* widget) {
        auto* parameter = LinearLayoutParameter::create();
        parameter->setGravity(gravity);
        parameter->setMargin(margin);
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
        EXPECT_EQ(widget->getLayoutParameter(), parameter) << "a fitting parameter is kept";
    };
}

// Added, then the relative parameter the layout gave it set up.
Join relative(Align align, const std::string& name, const std::string& relativeTo, const Margin& margin) {
    return [=](Layout* layout, Widget* widget) {
        layout->addChild(widget);
        EXPECT_NE(test::setRelative(widget, align, name, relativeTo, margin), nullptr)
            << "the layout gives a relative parameter";
    };
}

// Put somewhere, then added.
Join at(const Vec2& position) {
    return [=](Layout* layout, Widget* widget) {
        widget->setPosition(position);
        layout->addChild(widget);
    };
}

// A child of a case: its size and anchor, how it joins the layout, and where
// the layout must put it.
struct Child {
    const char* name;
    Size size;
    Vec2 anchor;
    Join join;
    Vec2 expected;
};

struct PlacementCase {
    const char* name;
    Layout::LayoutType type;
    Size size;
    std::vector<Child> children;
};

using LayoutManagerTest = test::WidgetTest;

// Each case lays a layout out as a caller does: the children join it, then
// it is asked to place them. Stacks start at the top (vertical) or the left
// (horizontal) edge, each child past the previous one's edge and margins,
// and the other axis by gravity. A node without a parameter, added after the
// first child, is passed over; placing changes no child's size.
TEST_F(LayoutManagerTest, EachTypePlacesTheChildrenByTheirParameters) {
    const Vec2 corner = Vec2::ZERO, centre(0.5f, 0.5f);
    const PlacementCase cases[] = {
        {"absolute",
         Layout::LayoutType::ABSOLUTE,
         Size(400, 240),
         {
             {"near the corner", Size(80, 60), corner, at(Vec2(20, 20)), Vec2(20, 20)},
             {"further in", Size(60, 40), corner, at(Vec2(300, 150)), Vec2(300, 150)},
         }},
        {"vertical with anchors",
         Layout::LayoutType::VERTICAL,
         Size(200, 150),
         {
             {"centre anchor, default side", Size(40, 20), centre, linear(Gravity::NONE, Margin(0, 10, 0, 0)),
              Vec2(20, 130)},
             {"right", Size(60, 30), corner, linear(Gravity::RIGHT, Margin(5, 10, 0, 4)), Vec2(145, 80)},
             {"centre horizontal, top-right anchor", Size(50, 20), Vec2(1, 1),
              linear(Gravity::CENTER_HORIZONTAL, Margin(0, 10, 0, 0)), Vec2(125, 66)},
         }},
        {"vertical with top margins",
         Layout::LayoutType::VERTICAL,
         Size(400, 240),
         {
             {"default side", Size(100, 40), corner, linear(Gravity::NONE, Margin(0, 10, 0, 0)),
              Vec2(0, 190)},
             {"centre horizontal", Size(160, 30), corner,
              linear(Gravity::CENTER_HORIZONTAL, Margin(0, 10, 0, 0)), Vec2(120, 150)},
             {"right", Size(60, 20), corner, linear(Gravity::RIGHT, Margin(0, 10, 0, 0)), Vec2(340, 120)},
         }},
        {"horizontal with anchors and parameters of their own",
         Layout::LayoutType::HORIZONTAL,
         Size(200, 100),
         {
             {"centre vertical", Size(40, 20), centre,
              ownLinear(Gravity::CENTER_VERTICAL, Margin(5, 0, 3, 0)), Vec2(25, 50)},
             {"bottom", Size(30, 40), corner, ownLinear(Gravity::BOTTOM, Margin(0, 2, 0, 0)), Vec2(48, -2)},
             {"default top, top-left anchor", Size(20, 10), Vec2(0, 1),
              ownLinear(Gravity::NONE, Margin(0, 4, 0, 0)), Vec2(78, 96)},
         }},
        {"horizontal with left margins",
         Layout::LayoutType::HORIZONTAL,
         Size(400, 240),
         {
             {"centre vertical", Size(80, 60), corner, linear(Gravity::CENTER_VERTICAL, Margin(10, 0, 0, 0)),
              Vec2(10, 90)},
             {"bottom", Size(60, 100), corner, linear(Gravity::BOTTOM, Margin(10, 0, 0, 0)), Vec2(100, 0)},
             {"default top", Size(40, 40), corner, linear(Gravity::NONE, Margin(10, 0, 0, 0)),
              Vec2(170, 200)},
         }},
        // The first child is placed against a sibling added after it.
        {"relative",
         Layout::LayoutType::RELATIVE,
         Size(400, 240),
         {
             {"above mid", Size(60, 30), corner,
              relative(Align::ABOVE_CENTER, "", "mid", Margin(0, 0, 0, 10)), Vec2(170, 160)},
             {"mid", Size(100, 60), corner, relative(Align::PARENT_CENTER, "mid", "", Margin()),
              Vec2(150, 90)},
             {"bottom-right corner", Size(40, 40), corner,
              relative(Align::PARENT_BOTTOM_RIGHT, "", "", Margin(0, 0, 10, 10)), Vec2(350, 10)},
             {"right of mid", Size(50, 50), corner,
              relative(Align::RIGHT_OF_CENTER, "", "mid", Margin(20, 0, 0, 0)), Vec2(270, 95)},
         }},
    };
    for (const PlacementCase& c : cases) {
        Layout* layout = Layout::create();
        layout->setLayoutType(c.type);
        layout->setContentSize(c.size);
        std::vector<Widget*> widgets;
        Node* plain = nullptr;
        for (const Child& child : c.children) {
            SCOPED_TRACE(std::string(c.name) + ", " + child.name);
            Widget* widget = test::box(child.size, child.anchor);
            child.join(layout, widget);
            widgets.push_back(widget);
            if (!plain) {
                plain = Layer::create();
                plain->setPosition(Vec2(7, 7));
                layout->addChild(plain);
            }
        }
        layout->requestDoLayout();
        std::vector<Placed> placed;
        for (size_t i = 0; i < widgets.size(); ++i) {
            const std::string name = std::string(c.name) + ", " + c.children[i].name;
            placed.push_back({name, c.children[i].expected, widgets[i]->getPosition()});
            EXPECT_EQ(widgets[i]->getContentSize(), c.children[i].size) << name;
        }
        expectPlaced(placed);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->getPosition(), Vec2(7, 7)) << c.name;
    }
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
        Widget* child = test::box(Size(20, 10), Vec2(0.5f, 0.5f));
        Widget* base = test::box(Size(40, 20), Vec2(0.5f, 0.5f));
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
    Widget* a = test::box(Size(20, 10), Vec2::ZERO);
    Widget* b = test::box(Size(20, 10), Vec2::ZERO);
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
    Widget* child = test::box(Size(10, 10), Vec2::ZERO);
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
