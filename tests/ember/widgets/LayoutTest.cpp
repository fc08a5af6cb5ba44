/*
 * Tests Layout as it is drawn and used. Most tests build a small tree of layouts, often
 * solid-colour panels, add it to the fixture's scene_, run frame(), render the scene into a 480 x
 * 320 WidgetPixels buffer and compare chosen pixels with expected colours through expectProbes.
 * Others check computed values instead: clipping rectangles, touch routing under clipping,
 * re-placement on a visit, factory creation, cloning and focus moves. scene_ is shared by every
 * case in a test, so a loop removes each case's tree from its parent before the next is built.
 * Where probes expect black, nothing was drawn there.
 */
#include "ember/widgets/Layout.h"

#include "ember/foundation/base/ObjectFactory.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/LayerGradient.h"
#include "ember/widgets/Button.h"
#include "ember/widgets/LayoutParameter.h"
#include "ember/widgets/Scale9Sprite.h"
#include "tests/ember/widgets/LayoutChildren.h"
#include "tests/ember/widgets/WidgetFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;

// Each Color3B set on a background has a matching Rgba with full alpha that the probes expect:
// kRed with red, kGreen with green, kBlue with blue and kGrey with darkGrey. yellow is the rim of
// the nine-slice image.
const Color3B kRed(200, 0, 0), kGreen(0, 160, 0), kBlue(0, 0, 200), kGrey(40, 40, 40);
const Rgba red{200, 0, 0, 255}, green{0, 160, 0, 255}, blue{0, 0, 200, 255}, yellow{200, 200, 0, 255},
    darkGrey{40, 40, 40, 255}, black{0, 0, 0, 255};

// A layout filled with one colour: the coloured boxes of these tests.
Layout* panel(const Size& size, const Color3B& colour) {
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    // A SOLID type gives the layout a colour layer; BackgroundsAsDrawn checks that switching to
    // GRADIENT leaves none.
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColor(colour);
    return layout;
}

// Adds to the widget fixture a root builder and pixel probes.
class LayoutTest : public test::WidgetTest {
protected:
    // The 400 x 240 darkGrey root of the pictures, its corner at (40, 40).
    Layout* root(Layout::LayoutType type) {
        // 400 x 240 at (40, 40) in the 480 x 320 window ends at (440, 280), leaving a 40-point
        // black border on every side; probes such as (20, 20) rely on it.
        Layout* layout = panel(Size(400, 240), kGrey);
        layout->setLayoutType(type);
        layout->setPosition(Vec2(40, 40));
        scene_->addChild(layout);
        return layout;
    }

    struct Probe {
        Vec2 at; // scene points, bottom-left origin
        Rgba expected;
    };

    void expectProbes(const test::WidgetPixels& pixels, const std::string& name,
                      const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            // The cast truncates, so a probe at (27.5, y) reads pixel 27; most probes use whole
            // numbers.
            const Rgba actual = pixels.pixel(static_cast<int>(p.at.x), static_cast<int>(p.at.y));
            EXPECT_TRUE(actual.near(p.expected)) << name << " at (" << p.at.x << ", " << p.at.y
                                                 << "): " << actual << ", expected " << p.expected;
        }
    }
};

// A layout drawn with its background under its children and nothing
// outside it, and clipping layouts nested in it; with EMBER_TEST_SHOTS set,
// one picture each (layout-<case>.png). Where the layout managers place
// children is LayoutManagerTest's.
TEST_F(LayoutTest, AbsoluteAndClippingLayoutsAsDrawn) {
    // Sized to the window so scene points and pixel coordinates match; isComplete must hold before
    // any pixel is read.
    test::WidgetPixels pixels(480, 320);
    ASSERT_TRUE(pixels.isComplete());
    struct Case {
        const char* name;
        std::function<Layout*()> build;
        std::vector<Probe> probes;
    };
    // Both cases share one buffer and scene_; each build adds its own root, which the loop removes
    // after probing.
    const std::vector<Case> cases = {
        {"absolute",
         [&] {
             // Red spans (60, 60) to (140, 120) in the scene and green (340, 190) to (400, 230):
             // the root's corner plus each panel's position, so (100, 90) is red, (370, 210) green
             // and (200, 150) bare root.
             Layout* r = root(Layout::LayoutType::ABSOLUTE);
             Layout* a = panel(Size(80, 60), kRed);
             a->setPosition(Vec2(20, 20));
             r->addChild(a);
             Layout* b = panel(Size(60, 40), kGreen);
             b->setPosition(Vec2(300, 150));
             r->addChild(b);
             return r;
         },
         {{{100, 90}, red}, {{370, 210}, green}, {{200, 150}, darkGrey}, {{20, 20}, black}}},
        {"clipping-nested",
         [&] {
             Layout* r = root(Layout::LayoutType::ABSOLUTE);
             // With the default type the root clips by stencil while its children clip by scissor
             // and by stencil, so both kinds nest inside a stencil clip.
             r->setClippingEnabled(true); // stencil
             // In the scene this box runs from (60, 60) to (180, 140); the red overflow covers it,
             // so (100, 100) is red while (50, 50) and (100, 150) show the root's grey.
             Layout* scissored = Layout::create();
             scissored->setContentSize(Size(120, 80));
             scissored->setPosition(Vec2(20, 20));
             scissored->setClippingType(Layout::ClippingType::SCISSOR);
             scissored->setClippingEnabled(true);
             Layout* overflowRed = panel(Size(400, 400), kRed);
             overflowRed->setPosition(Vec2(-100, -100));
             scissored->addChild(overflowRed);
             r->addChild(scissored);
             // This box runs from (240, 60) to (360, 140): (300, 100) is blue, while (230, 100)
             // and (300, 150) lie just outside it and show grey.
             Layout* stencilled = Layout::create();
             stencilled->setContentSize(Size(120, 80));
             stencilled->setPosition(Vec2(200, 20));
             stencilled->setClippingEnabled(true);
             Layout* overflowBlue = panel(Size(300, 300), kBlue);
             overflowBlue->setPosition(Vec2(-50, -50));
             stencilled->addChild(overflowBlue);
             r->addChild(stencilled);
             // Green would reach (540, 420), but the root's stencil cuts it at (440, 280): (400,
             // 250) is green, (460, 250) and (400, 300) black.
             Layout* overflowGreen = panel(Size(200, 200), kGreen);
             overflowGreen->setPosition(Vec2(300, 180));
             r->addChild(overflowGreen);
             return r;
         },
         {{{100, 100}, red},
          {{50, 50}, darkGrey},
          {{100, 150}, darkGrey},
          {{300, 100}, blue},
          {{300, 150}, darkGrey},
          {{230, 100}, darkGrey},
          {{400, 250}, green},
          {{460, 250}, black},
          {{400, 300}, black},
          {{20, 20}, black}}},
    };
    for (const Case& c : cases) {
        Layout* layout = c.build();
        // Each case goes through a frame before rendering so the new tree is laid out and visited.
        frame();
        pixels.render({scene_});
        pixels.save(std::string("layout-") + c.name);
        expectProbes(pixels, c.name, c.probes);
        layout->removeFromParent();
    }
}

// A gradient from red at the top to blue at the bottom, and a nine-slice
// image stretched over part of it.
TEST_F(LayoutTest, BackgroundsAsDrawn) {
    // A 30 x 30 image with a 10-pixel yellow rim and a green centre; the cap insets set below are
    // the same 10 points.
    writePng("frame.png", 30, 30, [](int x, int y) {
        const bool rim = x < 10 || y < 10 || x >= 20 || y >= 20;
        return rim ? Color4B(200, 200, 0, 255) : Color4B(0, 160, 0, 255);
    });
    Layout* r = root(Layout::LayoutType::ABSOLUTE);
    // Setting the gradient type after panel set SOLID drops the solid colour layer, which the next
    // check relies on.
    r->setBackgroundColorType(Layout::BackgroundColorType::GRADIENT);
    r->setBackgroundColors(kRed, kBlue);
    EXPECT_EQ(r->getBackgroundColorLayer(), nullptr) << "the solid layer goes with its type";
    ASSERT_NE(r->getBackgroundGradientLayer(), nullptr);
    Layout* framed = Layout::create();
    framed->setContentSize(Size(120, 80));
    // In the scene this spans (180, 120) to (300, 200); the probes at x = 185 and 295 lie 5 points
    // inside its left and right edges, in the rim.
    framed->setPosition(Vec2(140, 80));
    framed->setBackgroundImageScale9Enabled(true);
    framed->setBackgroundImageCapInsets(Rect(10, 10, 10, 10));
    framed->setBackgroundImage("frame.png");
    // The nine-slice image's preferred size follows the layout's content size, so it is stretched
    // to 120 x 80.
    EXPECT_EQ(framed->getBackgroundImage()->getPreferredSize(), Size(120, 80));
    r->addChild(framed);

    test::WidgetPixels pixels(480, 320);
    ASSERT_TRUE(pixels.isComplete());
    frame();
    pixels.render({scene_});
    pixels.save("layout-backgrounds");
    // The root spans y = 40 to 280, so y = 275 is near the red top and y = 45 near the blue
    // bottom; thresholds instead of exact colours allow for interpolation.
    const Rgba top = pixels.pixel(60, 275), bottom = pixels.pixel(60, 45);
    EXPECT_GT(top.r, 170) << top;
    EXPECT_LT(top.b, 30) << top;
    EXPECT_GT(bottom.b, 170) << bottom;
    EXPECT_LT(bottom.r, 30) << bottom;
    // The frame keeps its 10-point rim, the centre stretches.
    expectProbes(pixels, "backgrounds", {{{185, 160}, yellow}, {{240, 160}, green}, {{295, 160}, yellow}});
}

// The scissor rectangle in world points, cut by the nearest clipping
// ancestor layout (here at (10, 10), 100 x 100); a layout between them that
// does not clip is passed through.
TEST_F(LayoutTest, ClippingRectanglesAreCutByTheNearestClippingAncestor) {
    // inner is relative to the middle layout, which sits at the outer layout's origin, so its
    // world box is inner shifted by (10, 10); the expected box is that shifted box cut to (10, 10)
    // to (110, 110).
    struct Row {
        const char* name;
        Rect inner; // position and size inside the plain middle layout
        Rect expected;
    };
    // For example "over the right edge" puts inner at world x = 100 to 130, cut at 110 to width
    // 10; "outside" keeps inner's world corner (210, 210) with no size.
    const Row rows[] = {
        {"inside", Rect(20, 20, 30, 30), Rect(30, 30, 30, 30)},
        {"over the left edge", Rect(-10, 20, 30, 30), Rect(10, 30, 20, 30)},
        {"over the right edge", Rect(90, 20, 30, 30), Rect(100, 30, 10, 30)},
        {"over the top edge", Rect(20, 90, 30, 30), Rect(30, 100, 30, 10)},
        {"over the bottom edge", Rect(20, -10, 30, 30), Rect(30, 10, 30, 20)},
        {"outside", Rect(200, 200, 30, 30), Rect(210, 210, 0, 0)},
    };
    for (const Row& row : rows) {
        Layout* outer = Layout::create();
        outer->setContentSize(Size(100, 100));
        outer->setPosition(Vec2(10, 10));
        outer->setClippingType(Layout::ClippingType::SCISSOR);
        outer->setClippingEnabled(true);
        // middle has no clipping of its own, so getClippingRect must pass it and cut against
        // outer.
        Layout* middle = Layout::create();
        middle->setContentSize(Size(100, 100));
        outer->addChild(middle);
        Layout* inner = Layout::create();
        inner->setContentSize(row.inner.size);
        inner->setPosition(row.inner.origin);
        inner->setClippingType(Layout::ClippingType::SCISSOR);
        inner->setClippingEnabled(true);
        middle->addChild(inner);
        scene_->addChild(outer);
        const Rect actual = inner->getClippingRect();
        EXPECT_TRUE(actual.equals(row.expected))
            << row.name << ": actual (" << actual.origin.x << ", " << actual.origin.y << ", "
            << actual.size.width << ", " << actual.size.height << ")";
        // Taken out so the next row builds on an empty scene.
        outer->removeFromParent();
    }
}

// A touch on a button inside a clipping layout but outside the layout's
// rectangle misses the button and reaches the listener behind.
TEST_F(LayoutTest, ATouchOutsideAClippingLayoutMissesItsWidgets) {
    // The button's image is 60 wide; per the comment at its position, about half of it lies past
    // the layout's right edge at x = 100.
    writePlainPng("button.png", 60, 40, Color4B(200, 0, 0, 255));
    // Registers a listener behind the layout that counts touches the button does not take, in
    // behindBegan_.
    listenBehind();
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setClippingEnabled(true);
    scene_->addChild(layout);
    ui::Button* button = ui::Button::create("button.png", "", "", Widget::TextureSource::FILE);
    button->setPosition(Vec2(100, 50)); // half of it outside the layout
    int clicks = 0;
    button->addClickEventListener([&](Ref*) { ++clicks; });
    layout->addChild(button);
    frame();

    // x = 120 is in the button's outside half: the clipped button misses and the listener behind
    // receives the touch.
    down(Vec2(120, 50));
    up(Vec2(120, 50));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(behindBegan_, 1);
    // x = 90 is inside both the layout and the button: it clicks, and behindBegan_ stays 1 because
    // the touch did not reach behind.
    down(Vec2(90, 50));
    up(Vec2(90, 50));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(behindBegan_, 1);

    layout->setClippingEnabled(false);
    down(Vec2(120, 50));
    up(Vec2(120, 50));
    EXPECT_EQ(clicks, 2) << "without clipping the whole button takes touches";
}

// Switching the clipping type while clipping is on keeps the children
// clipped, by either means.
TEST_F(LayoutTest, SwitchingTheClippingTypeKeepsClippingOn) {
    // The layout spans (50, 50) to (150, 150) and the overflow starts at (100, 100); (120, 120) is
    // red, (80, 80) grey, and (170, 120) and (120, 170) black only while clipping holds.
    Layout* layout = panel(Size(100, 100), kGrey);
    layout->setPosition(Vec2(50, 50));
    layout->setClippingEnabled(true);
    Layout* overflow = panel(Size(300, 300), kRed);
    overflow->setPosition(Vec2(50, 50));
    layout->addChild(overflow);
    scene_->addChild(layout);
    test::WidgetPixels pixels(480, 320);
    ASSERT_TRUE(pixels.isComplete());
    // SCISSOR, STENCIL, then SCISSOR again, so the switch is tested in both directions with
    // clipping on each time.
    for (Layout::ClippingType type :
         {Layout::ClippingType::SCISSOR, Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        layout->setClippingType(type);
        EXPECT_TRUE(layout->isClippingEnabled());
        EXPECT_EQ(layout->getClippingType(), type);
        frame();
        pixels.render({scene_});
        expectProbes(pixels, type == Layout::ClippingType::STENCIL ? "stencil" : "scissor",
                     {{{120, 120}, red}, {{80, 80}, darkGrey}, {{170, 120}, black}, {{120, 170}, black}});
    }
}

// A visit places the children again after anything changed them, with no
// request: the size, a child added or taken away, the type.
TEST_F(LayoutTest, AVisitPlacesTheChildrenAgainAfterAChange) {
    // Children here are placed from the top edge down, so a 20 x 20 child in a 100-tall layout
    // lands at y = 80, and b at 80 - 30 = 50.
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::LayoutType::VERTICAL);
    layout->setContentSize(Size(100, 100));
    Widget* a = test::box(Size(20, 20));
    Widget* b = test::box(Size(20, 30));
    layout->addChild(a);
    layout->addChild(b);
    scene_->addChild(layout);
    // Captured by reference across steps so the removal step takes away exactly the child the step
    // before added.
    Widget* added = nullptr;
    struct Step {
        const char* change;
        std::function<void()> make;
        Vec2 a, b;
    };
    // Steps run in order and each builds on the last: 150 tall gives 130 and 100; the 10-tall
    // child at z -1 goes first, pushing a to 140 - 20 = 120 and b to 90; horizontal puts b right
    // of a at x = 20, y = 150 - 30 = 120.
    const Step steps[] = {
        {"the first visit", [] {}, Vec2(0, 80), Vec2(0, 50)},
        {"taller", [&] { layout->setContentSize(Size(100, 150)); }, Vec2(0, 130), Vec2(0, 100)},
        {"a child added before them",
         [&] {
             added = test::box(Size(20, 10));
             layout->addChild(added, -1);
         },
         Vec2(0, 120), Vec2(0, 90)},
        {"that child taken away", [&] { layout->removeChild(added); }, Vec2(0, 130), Vec2(0, 100)},
        {"horizontal", [&] { layout->setLayoutType(Layout::LayoutType::HORIZONTAL); }, Vec2(0, 130),
         Vec2(20, 120)},
    };
    for (const Step& step : steps) {
        step.make();
        // No requestDoLayout here: the frame's visit must notice the change and place the children
        // itself.
        frame();
        EXPECT_EQ(a->getPosition(), step.a)
            << step.change << ": a at (" << a->getPosition().x << ", " << a->getPosition().y << ")";
        EXPECT_EQ(b->getPosition(), step.b)
            << step.change << ": b at (" << b->getPosition().x << ", " << b->getPosition().y << ")";
    }
}

// A layout made by name has type ABSOLUTE, no clipping, a zero anchor and a zero size.
TEST_F(LayoutTest, TheFactoryMakesLayoutsByName) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    ASSERT_TRUE(factory->hasType("Layout"));
    Ref* made = factory->createObject("Layout");
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getDescription(), "Layout");
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
    EXPECT_EQ(layout->getLayoutType(), Layout::LayoutType::ABSOLUTE);
    EXPECT_FALSE(layout->isClippingEnabled());
}

TEST_F(LayoutTest, ACloneHasTheBackgroundsTypeClippingAndChildrenWithTheirParameters) {
    Layout* source = panel(Size(120, 90), kGreen);
    source->setLayoutType(Layout::LayoutType::VERTICAL);
    source->setClippingType(Layout::ClippingType::SCISSOR);
    source->setClippingEnabled(true);
    source->setBackgroundColorOpacity(128);
    source->setLoopFocus(true);
    Layout* child = panel(Size(20, 10), kRed);
    source->addChild(child);
    // Set after addChild, so it edits the linear parameter the vertical layout gave the child
    // rather than one made here.
    test::setLinear(child, Gravity::RIGHT, Margin(1, 2, 3, 4));

    auto* copy = dynamic_cast<Layout*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(120, 90));
    EXPECT_EQ(copy->getLayoutType(), Layout::LayoutType::VERTICAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_EQ(copy->getBackgroundColorType(), Layout::BackgroundColorType::SOLID);
    ASSERT_NE(copy->getBackgroundColorLayer(), nullptr);
    EXPECT_EQ(copy->getBackgroundColorLayer()->getColor(), kGreen);
    EXPECT_EQ(copy->getBackgroundColorLayer()->getOpacity(), 128);
    EXPECT_TRUE(copy->isLoopFocus());
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* childCopy = dynamic_cast<Widget*>(copy->getChildren().at(0));
    ASSERT_NE(childCopy, nullptr);
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(childCopy->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    // The clone's child has its own parameter with the same gravity and margin, not the source
    // child's one.
    EXPECT_NE(parameter, child->getLayoutParameter());
    EXPECT_EQ(parameter->getGravity(), Gravity::RIGHT);
    EXPECT_TRUE(parameter->getMargin().equals(Margin(1, 2, 3, 4)));
}

// Focus moves along a horizontal stack, skips a widget that takes no focus,
// stops at the end or wraps round with loop focus.
TEST_F(LayoutTest, FocusMovesAlongAStack) {
    Layout* row = Layout::create();
    row->setLayoutType(Layout::LayoutType::HORIZONTAL);
    row->setContentSize(Size(300, 50));
    scene_->addChild(row);
    std::vector<Widget*> items;
    for (int i = 0; i < 4; ++i) {
        // Plain widgets: a layout passes the focus on to its children.
        Widget* item = Widget::create();
        // Without this the widget's content size would not follow setContentSize, and each item
        // would not have the 50 x 50 size set next.
        item->ignoreContentAdaptWithSize(false);
        item->setContentSize(Size(50, 50));
        item->setName("item" + std::to_string(i));
        row->addChild(item);
        items.push_back(item);
    }
    // Item 2 is skipped by every move below.
    items[2]->setFocusEnabled(false);
    frame();
    // Gives items[0] the focus before any move, since every step moves from the current focused
    // widget.
    row->dispatchFocusEvent(nullptr, items[0]);
    ASSERT_EQ(Widget::getCurrentFocusedWidget(), items[0]);

    struct Step {
        Widget::FocusDirection direction;
        bool loop;
        int expected; // index of the focused item after the step
    };
    // Each step starts where the last left off: right from 0 to 1, then over 2 to 3, then stays at
    // 3 without loop, wraps to 0 with loop, wraps left to 3, moves left over 2 to 1; UP in a
    // horizontal stack keeps 1.
    const Step steps[] = {
        {Widget::FocusDirection::RIGHT, false, 1}, {Widget::FocusDirection::RIGHT, false, 3},
        {Widget::FocusDirection::RIGHT, false, 3}, {Widget::FocusDirection::RIGHT, true, 0},
        {Widget::FocusDirection::LEFT, true, 3},   {Widget::FocusDirection::LEFT, false, 1},
        {Widget::FocusDirection::UP, false, 1},
    };
    for (const Step& step : steps) {
        row->setLoopFocus(step.loop);
        Widget* current = Widget::getCurrentFocusedWidget();
        Widget* next = row->findFocusTarget(step.direction, current);
        // Even where the focus does not move, the search returns the current widget rather than
        // null.
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next, items[static_cast<size_t>(step.expected)])
            << "from " << current->getName() << " got " << next->getName();
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), next);
    }
}

// A layout whose only child is an empty layout hands the focus back and
// forth between them; the search ends, says so, and the focus stays.
TEST_F(LayoutTest, AFocusSearchGoingRoundInCirclesEnds) {
    Layout* outer = Layout::create();
    outer->setLayoutType(Layout::LayoutType::HORIZONTAL);
    outer->setContentSize(Size(100, 50));
    Layout* empty = Layout::create();
    empty->setContentSize(Size(50, 50));
    outer->addChild(empty);
    scene_->addChild(outer);
    // The outer layout itself takes the focus first, so the search starts from a layout whose only
    // child has nothing to focus.
    outer->dispatchFocusEvent(nullptr, outer);
    ASSERT_TRUE(outer->isFocused());
    Widget* answer = nullptr;
    const std::vector<std::string> lines =
        test::captureLog([&] { answer = outer->findFocusTarget(Widget::FocusDirection::RIGHT, outer); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("focus"), std::string::npos) << lines[0];
    EXPECT_TRUE(answer == outer || answer == empty);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), outer);
}

// A scissor clip inside another gives the outer clip back when it ends: the
// outer layout's later children stay inside the outer rectangle.
TEST_F(LayoutTest, ANestedScissorClipGivesTheOuterClipBackWhenItEnds) {
    // Outer spans (50, 50) to (250, 150); inner (70, 70) to (120, 110), with green from (80, 80)
    // clipped inside it, so (100, 100) is green and (130, 100) grey.
    Layout* outer = panel(Size(200, 100), kGrey);
    outer->setPosition(Vec2(50, 50));
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    Layout* inner = panel(Size(50, 40), kBlue);
    inner->setPosition(Vec2(20, 20));
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    Layout* innerOverflow = panel(Size(300, 300), kGreen);
    innerOverflow->setPosition(Vec2(10, 10));
    inner->addChild(innerOverflow);
    outer->addChild(inner);
    // Red starts at (150, 100) and is added after inner: it shows at (200, 125) only if outer's
    // box is back in force once inner's clip ends, and stops at x = 250 and y = 150.
    Layout* laterOverflow = panel(Size(300, 300), kRed);
    laterOverflow->setPosition(Vec2(100, 50));
    outer->addChild(laterOverflow);
    scene_->addChild(outer);

    test::WidgetPixels pixels(480, 320);
    ASSERT_TRUE(pixels.isComplete());
    frame();
    pixels.render({scene_});
    pixels.save("layout-scissor-in-scissor");
    expectProbes(pixels, "scissor in scissor",
                 {{{100, 100}, green},
                  {{130, 100}, darkGrey},
                  {{200, 125}, red},
                  {{300, 125}, black},
                  {{200, 200}, black},
                  {{40, 40}, black}});
    // Checked right after rendering: once the outermost clip ends, scissor testing is off.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "no scissor is left on after the outermost clip";
}

// Stencil clips nested deeper than the 8 stencil bits (9 and 40 levels)
// still clip, by scissor, and say so once per layout; the stencil layer
// count comes back to none.
TEST_F(LayoutTest, StencilClipsDeeperThanTheStencilBitsClipByScissorAndSaySo) {
    for (int depth : {9, 40}) {
        Layout* top = nullptr;
        Layout* deepest = nullptr;
        for (int level = 0; level < depth; ++level) {
            Layout* layout = Layout::create();
            // Each level is 2 points smaller and sits at (1, 1) in its parent, so its edges lie 1
            // point inside its parent's on every side and the deepest corner is at 20 + (depth -
            // 1).
            layout->setContentSize(Size(300.0f - 2 * level, 200.0f - 2 * level));
            layout->setPosition(level == 0 ? Vec2(20, 20) : Vec2(1, 1));
            layout->setClippingEnabled(true);
            if (deepest) {
                deepest->addChild(layout);
            } else {
                top = layout;
            }
            deepest = layout;
        }
        Layout* overflow = panel(Size(500, 500), kRed);
        overflow->setPosition(Vec2(-100, -100));
        deepest->addChild(overflow);
        scene_->addChild(top);
        // For 9 levels inset is 28: (38, 38) lies inside the deepest layout and shows red, (27,
        // 38) lies in the parent's 1-point band and shows black.
        const float inset = 20.0f + (depth - 1); // the deepest layout's corner
        const float insetOuter = inset - 1;      // its parent's

        test::WidgetPixels pixels(480, 320);
        ASSERT_TRUE(pixels.isComplete());
        // The director's frame draws the layouts into its own 8-bit stencil
        // too: one of those draws says it, once per layout.
        const std::vector<std::string> lines = test::captureLog([&] {
            frame();
            pixels.render({scene_});
        });
        pixels.save("layout-stencil-" + std::to_string(depth) + "-deep");
        int said = 0;
        for (const std::string& line : lines)
            said += line.find("stencil") != std::string::npos;
        // 9 levels gives one line and 40 levels 32: one for each level past the 8 bits.
        EXPECT_EQ(said, depth - 8) << depth << " levels: one line for each level past the 8 bits";
        const int x = static_cast<int>(insetOuter), y = static_cast<int>(inset + 10);
        expectProbes(
            pixels, std::to_string(depth) + " levels",
            {{{inset + 10, inset + 10}, red}, {{static_cast<float>(x), static_cast<float>(y)}, black}});
        // -1 means no stencil layer is in use once drawing ends.
        EXPECT_EQ(Layout::getStencilLayer(), -1);
        const std::vector<std::string> again = test::captureLog([&] {
            frame();
            pixels.render({scene_});
        });
        // A second frame with the same tree logs nothing.
        EXPECT_TRUE(again.empty()) << depth << " levels: said once per layout";
        top->removeFromParent();
    }
}

// The scissor clip covers the layout where it is drawn, whatever its anchor
// point.
TEST_F(LayoutTest, AScissorClipFollowsTheLayoutsAnchor) {
    Layout* layout = panel(Size(100, 80), kGrey);
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setPosition(Vec2(150, 150)); // drawn over (100, 110) to (200, 190)
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    Layout* overflow = panel(Size(300, 300), kRed);
    overflow->setPosition(Vec2(-100, -100));
    layout->addChild(overflow);
    scene_->addChild(layout);
    frame();
    // The box begins at position minus half the size, (150 - 50, 150 - 40), not at the position.
    const Rect clip = layout->getClippingRect();
    EXPECT_TRUE(clip.equals(Rect(100, 110, 100, 80))) << "(" << clip.origin.x << ", " << clip.origin.y << ", "
                                                      << clip.size.width << ", " << clip.size.height << ")";
    test::WidgetPixels pixels(480, 320);
    ASSERT_TRUE(pixels.isComplete());
    pixels.render({scene_});
    // (195, 185) and (105, 115) lie just inside opposite corners of the box, (95, 150) and (150,
    // 195) just outside it.
    expectProbes(
        pixels, "centred anchor",
        {{{150, 150}, red}, {{195, 185}, red}, {{105, 115}, red}, {{95, 150}, black}, {{150, 195}, black}});
}

// A moved clipping layout clips where it now is.
TEST_F(LayoutTest, AMovedScissorLayoutClipsWhereItIs) {
    Layout* layout = panel(Size(100, 80), kGrey);
    layout->setPosition(Vec2(50, 50));
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    Layout* overflow = panel(Size(300, 300), kRed);
    overflow->setPosition(Vec2(-100, -100));
    layout->addChild(overflow);
    scene_->addChild(layout);
    test::WidgetPixels pixels(480, 320);
    ASSERT_TRUE(pixels.isComplete());
    frame();
    pixels.render({scene_});
    // Before the move the box spans (50, 50) to (150, 130); after it, (200, 150) to (300, 230), so
    // the two probes swap colours.
    expectProbes(pixels, "before the move", {{{100, 90}, red}, {{250, 190}, black}});
    layout->setPosition(Vec2(200, 150));
    frame();
    pixels.render({scene_});
    expectProbes(pixels, "after the move", {{{250, 190}, red}, {{100, 90}, black}});
}

// A layout taken out of a clipping layout forgets it: the old clipping
// parent may be gone by the time the layout is drawn again.
// A scissor clip too large for GL's integers, or not a number, is cut to
// the window: GL would refuse it and leave the box before it in force. A
// huge layout clips from its corner to the window's edges; a NaN one to
// nothing.
TEST_F(LayoutTest, AClipBeyondAnySizeIsCutToTheWindow) {
    struct Case {
        const char* name;
        Size size;
        std::vector<Probe> probes;
    };
    const float nan = std::nanf("");
    // For "huge" the box runs from the corner (50, 50) to the window's edges, so (470, 310) is red
    // and (30, 30) and (100, 30) black; "huge and low" is 60 tall, so y = 80 is red and y = 130
    // black; NaN clips to nothing.
    const std::vector<Case> cases = {
        {"huge",
         Size(1e30f, 1e30f),
         {{{100, 100}, red}, {{470, 310}, red}, {{30, 30}, black}, {{100, 30}, black}}},
        {"huge and low", Size(1e30f, 60), {{{400, 80}, red}, {{400, 130}, black}, {{30, 80}, black}}},
        {"not a number", Size(nan, nan), {{{100, 100}, black}, {{30, 30}, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = Layout::create();
        layout->setContentSize(c.size);
        layout->setPosition(Vec2(50, 50));
        layout->setClippingType(Layout::ClippingType::SCISSOR);
        layout->setClippingEnabled(true);
        // The overflow spans (-50, -50) to (550, 350) in the scene, covering the whole window, so
        // any red pixel shows where the clip let drawing through.
        Layout* overflow = panel(Size(600, 400), kRed);
        overflow->setPosition(Vec2(-100, -100));
        layout->addChild(overflow);
        scene_->addChild(layout);

        test::WidgetPixels pixels(480, 320);
        ASSERT_TRUE(pixels.isComplete());
        // The box in force before the clip: all of the window.
        glScissor(0, 0, 480, 320);
        // Drains errors left by earlier calls, so the check after rendering sees only errors
        // raised by this frame.
        while (glGetError() != GL_NO_ERROR) {
        }
        frame();
        pixels.render({scene_});
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        expectProbes(pixels, c.name, c.probes);
        layout->removeFromParent();
    }
}

// inner is cut by outer to (10, 10, 40, 40) while it sits in outer.
TEST_F(LayoutTest, ALayoutTakenOutOfAClippingLayoutForgetsIt) {
    Layout* outer = Layout::create();
    outer->setContentSize(Size(50, 50));
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(100, 100));
    inner->setPosition(Vec2(10, 10));
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    outer->addChild(inner);
    scene_->addChild(outer);
    const Rect cut = inner->getClippingRect();
    EXPECT_TRUE(cut.equals(Rect(10, 10, 40, 40)));

    // The retain keeps inner alive while it has no parent; the release below pairs with it once
    // the holder has it.
    inner->retain();
    inner->removeFromParent();
    outer->removeFromParent();
    endFrame(); // the outer layout is destroyed here
    // The holder covers the window and does not clip, so inner's rectangle should be its own box,
    // with nothing left of the destroyed outer layout.
    Node* holder = Layer::create();
    holder->setContentSize(Size(kWidth, kHeight));
    holder->addChild(inner);
    inner->release();
    scene_->addChild(holder);
    const Rect own = inner->getClippingRect();
    EXPECT_TRUE(own.equals(Rect(10, 10, 100, 100))) << "(" << own.origin.x << ", " << own.origin.y << ", "
                                                    << own.size.width << ", " << own.size.height << ")";
}

} // namespace
} // namespace ember
