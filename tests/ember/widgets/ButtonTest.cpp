/*
 * Tests a single-image button inside a parent widget that records the interceptions its children
 * report. The button's touch and click listeners write to the same log_, so each test can check
 * the order of parent and button callbacks. The touch tests cover phases, clicks, touches passing
 * through, the pressed zoom and the grey look. Other tests cover sprite-frame images, flipping, a
 * click that removes its own button, creation by name, cloning, percent sizing, focus, and the
 * pixels drawn for each state.
 */
#include "ember/widgets/Button.h"

#include "ember/foundation/base/ObjectFactory.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/foundation/base/Value.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/text/Label.h"
#include "ember/widgets/Scale9Sprite.h"
#include "tests/ember/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;
using ui::Button;
using ui::Scale9Sprite;
using ui::Widget;
using Type = Widget::TouchEventType;

// Gives the word each touch phase is logged as; expected logs in the tests are written with these
// words.
const char* typeName(Type type) {
    switch (type) {
    case Type::BEGAN:
        return "began";
    case Type::MOVED:
        return "moved";
    case Type::ENDED:
        return "ended";
    case Type::CANCELED:
        return "canceled";
    }
    // The switch has no default, so a value outside the four enumerators falls through to here.
    return "?";
}

// A widget that logs the interceptions its children pass up.
class RecordingWidget : public Widget {
public:
    // Follows the create pattern: init, then autorelease, so the caller must add the widget to a
    // parent or retain it before the pool is cleared.
    static RecordingWidget* create(std::vector<std::string>* log) {
        auto* widget = new RecordingWidget(log);
        widget->init();
        widget->autorelease();
        return widget;
    }
    // Logs before forwarding, so the parent's entry comes before the button's own listener entry
    // for the same phase, as the expected logs show.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override {
        log_->push_back(std::string("intercept:") + typeName(type));
        Widget::interceptTouchEvent(type, sender, touch);
    }

private:
    explicit RecordingWidget(std::vector<std::string>* log) : log_(log) {}
    // Only the pointer is kept, so the vector must outlive the widget; the fixture passes its own
    // log_ member.
    std::vector<std::string>* log_;
};

// A 60 x 40 button made from one image, as the game makes its buttons,
// centred at (100, 100) inside a full-window parent widget that logs
// interceptions; touch phases and clicks are logged too.
class ButtonTest : public test::WidgetTest {
protected:
    void SetUp() override {
        test::WidgetTest::SetUp();
        if (IsSkipped()) return;
        // Same 60 x 40 as the button, so the button's content size equals the image's size.
        writePlainPng("button.png", 60, 40, Color4B(200, 0, 0, 255));
        parent_ = RecordingWidget::create(&log_);
        // Without this the widget ignores setContentSize and keeps its adapted size.
        parent_->ignoreContentAdaptWithSize(false);
        parent_->setContentSize(Size(kWidth, kHeight));
        parent_->setPosition(Vec2(kWidth / 2, kHeight / 2));
        // The parent covers the whole window, so touches at scene coordinates reach the button
        // through it.
        scene_->addChild(parent_);
        button_ = Button::create("button.png", "", "", Widget::TextureSource::FILE);
        ASSERT_NE(button_, nullptr);
        // The position is in the parent's local space.
        button_->setPosition(Vec2(kWidth / 2 - 140, kHeight / 2 - 60)); // (100, 100) in the scene
        // Hooks the listeners before the button joins the parent, so every phase from the first
        // touch is logged.
        watch(button_);
        parent_->addChild(button_);
    }

    void watch(Button* button) {
        // Captures this, so the lambdas must not outlive the fixture; every entry goes to log_.
        button->addTouchEventListener([this](Ref*, Type type) { log_.push_back(typeName(type)); });
        button->addClickEventListener([this](Ref*) { log_.push_back("click"); });
    }

    // The normal image's scale as shown.
    Vec2 normalScale() const {
        // Reads the normal renderer rather than the button itself, because the pressed zoom scales
        // that renderer and leaves the button's own scale alone.
        Scale9Sprite* image = button_->getNormalRenderer();
        return Vec2(image->getScaleX(), image->getScaleY());
    }

    RecordingWidget* parent_ = nullptr;
    Button* button_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(ButtonTest, TouchSequencesReportTheirPhasesAndClickOnlyWhenLiftedOnTheButton) {
    struct Case {
        const char* name;
        TouchSteps steps;
        std::vector<std::string> log;
    };
    // The button is 60 x 40 centred at (100, 100), so its top-right corner is (100 + 30, 100 + 20)
    // = (130, 120). This case checks that the corner still counts as a hit.
    const Vec2 on(100, 100), off(200, 200), edge(130, 120);
    // A cancel reaches only the button's listener, with no interception entry. In "a miss" the
    // parent logs nothing either, because the button never took the touch.
    const Case cases[] = {
        {"press and release",
         {{DOWN, on}, {UP, on}},
         {"intercept:began", "began", "intercept:ended", "ended", "click"}},
        {"out and back before the release",
         {{DOWN, on}, {MOVE, off}, {MOVE, on}, {UP, on}},
         {"intercept:began", "began", "intercept:moved", "moved", "intercept:moved", "moved",
          "intercept:ended", "ended", "click"}},
        {"released outside",
         {{DOWN, on}, {MOVE, off}, {UP, off}},
         {"intercept:began", "began", "intercept:moved", "moved", "intercept:ended", "canceled"}},
        // The lift itself is not tested: no move, no leaving.
        {"lifted elsewhere without a move",
         {{DOWN, on}, {UP, off}},
         {"intercept:began", "began", "intercept:ended", "ended", "click"}},
        {"cancelled", {{DOWN, on}, {CANCEL, on}}, {"intercept:began", "began", "canceled"}},
        {"the top-right corner hits",
         {{DOWN, edge}, {UP, edge}},
         {"intercept:began", "began", "intercept:ended", "ended", "click"}},
        {"a miss", {{DOWN, off}, {UP, off}}, {}},
    };
    // Each case starts from an empty log. The highlight must be off after each case, so a failed
    // release cannot leak into the next one.
    for (const Case& c : cases) {
        log_.clear();
        play(c.steps);
        EXPECT_EQ(log_, c.log) << c.name;
        EXPECT_FALSE(button_->isHighlighted()) << c.name;
    }
}

TEST_F(ButtonTest, AButtonThatCannotTakeTheTouchLetsItThrough) {
    // A listener behind the scene counts the taps the button lets through.
    listenBehind();
    Layer* layer = Layer::create();
    scene_->addChild(layer);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"hidden", [&] { button_->setVisible(false); }, [&] { button_->setVisible(true); }},
        {"disabled", [&] { button_->setEnabled(false); }, [&] { button_->setEnabled(true); }},
        {"a disabled parent widget", [&] { parent_->setEnabled(false); }, [&] { parent_->setEnabled(true); }},
        {"inside a hidden layer",
         [&] {
             // The retain keeps the parent alive between its removal and the re-adding, when
             // nothing else owns it; the release then gives back that extra reference.
             parent_->retain();
             parent_->removeFromParent();
             layer->addChild(parent_);
             parent_->release();
             // The undo only shows the layer again, so the later cases and the final tap run with
             // the parent inside the visible layer.
             layer->setVisible(false);
         },
         [&] { layer->setVisible(true); }},
        {"touch disabled", [&] { button_->setTouchEnabled(false); }, [&] { button_->setTouchEnabled(true); }},
    };
    for (const Case& c : cases) {
        log_.clear();
        c.make();
        // Exactly one tap reaches the listener behind, and the button logs nothing: it neither
        // took nor reported the touch.
        EXPECT_EQ(tapAndCountBehind(Vec2(100, 100)), 1) << c.name;
        EXPECT_TRUE(log_.empty()) << c.name;
        c.undo();
    }
    // Shown and enabled again, it swallows the touch.
    EXPECT_EQ(tapAndCountBehind(Vec2(100, 100)), 0);
    EXPECT_EQ(log_.back(), "click");
}

TEST_F(ButtonTest, AOneImageButtonHasItsSizeAndGrowsByATenthWhilePressed) {
    EXPECT_EQ(button_->getContentSize(), Size(60, 40));
    EXPECT_EQ(button_->getNormalTextureSize(), Size(60, 40));
    test::WidgetPixels pixels(8, 8);
    pixels.render({scene_}); // fits the images
    EXPECT_EQ(normalScale(), Vec2(1, 1));

    // The button was 1 x 1 before, so 1.1 below is 1 plus a zoom of a tenth.
    down(Vec2(100, 100));
    EXPECT_EQ(button_->getPressState(), Widget::PressState::PRESSED);
    EXPECT_FLOAT_EQ(normalScale().x, 1.1f);
    EXPECT_FLOAT_EQ(normalScale().y, 1.1f);
    EXPECT_TRUE(button_->getNormalRenderer()->isVisible());
    // Moving the touch off the button takes the zoom back, and moving back on grows it again. The
    // zoom follows whether the touch is over the button.
    move(Vec2(200, 200));
    EXPECT_EQ(normalScale(), Vec2(1, 1));
    move(Vec2(100, 100));
    EXPECT_FLOAT_EQ(normalScale().x, 1.1f);
    up(Vec2(100, 100));
    EXPECT_EQ(normalScale(), Vec2(1, 1));
    EXPECT_EQ(button_->getPressState(), Widget::PressState::NORMAL);
}

TEST_F(ButtonTest, ImagesComeFromSpriteFramesByName) {
    writePlainPng("sheet.png", 64, 64, Color4B(0, 0, 200, 255));
    Texture2D* sheet = director()->getTextureCache()->addImage("sheet.png");
    ASSERT_NE(sheet, nullptr);
    ValueMap frame;
    // The frame is the 50 x 30 rectangle at (2, 4) of the 64 x 64 sheet, not rotated and with no
    // offset.
    frame["frame"] = Value("{{2,4},{50,30}}");
    frame["offset"] = Value("{0,0}");
    frame["rotated"] = Value(false);
    frame["sourceSize"] = Value("{50,30}");
    ValueMap frames;
    frames["ok.png"] = Value(frame);
    ValueMap metadata;
    metadata["format"] = Value(2);
    ValueMap plist;
    plist["frames"] = Value(frames);
    plist["metadata"] = Value(metadata);
    // The dictionary is built in memory, so no plist file is written; the frames point into the
    // already loaded sheet texture.
    SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(plist, sheet);

    Button* framed = Button::create("ok.png", "", "", Widget::TextureSource::SPRITE_FRAME);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getContentSize(), Size(50, 30));
    // The sprite draws only the frame's rectangle of the sheet, not the whole texture.
    EXPECT_EQ(framed->getNormalRenderer()->getSprite()->getTextureRect(), Rect(2, 4, 50, 30));
    // A name the cache does not hold leaves the image empty.
    Button* unknown = Button::create("nothing.png", "", "", Widget::TextureSource::SPRITE_FRAME);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->getContentSize(), Size::ZERO);
}

TEST_F(ButtonTest, SetEnabledLeavesTheLookWhileNotBrightGreysTheNormalImage) {
    const GLProgram* normalProgram = button_->getNormalRenderer()->getSprite()->getGLProgram();
    button_->setEnabled(false);
    // Disabling keeps the same shader, so a disabled button looks unchanged.
    EXPECT_EQ(button_->getNormalRenderer()->getSprite()->getGLProgram(), normalProgram);
    button_->setEnabled(true);

    button_->setBright(false);
    const GLProgram* grey = button_->getNormalRenderer()->getSprite()->getGLProgram();
    // A different program means the normal image is now drawn in grey.
    EXPECT_NE(grey, normalProgram);
    EXPECT_TRUE(button_->getNormalRenderer()->isVisible());
    // Not bright is still touchable; the look stays grey while pressed.
    down(Vec2(100, 100));
    EXPECT_EQ(button_->getNormalRenderer()->getSprite()->getGLProgram(), grey);
    up(Vec2(100, 100));
    EXPECT_EQ(log_.back(), "click");
    button_->setBright(true);
    EXPECT_EQ(button_->getNormalRenderer()->getSprite()->getGLProgram(), normalProgram);
}

// The button's scale getters answer 2 while Node's own getters hold -2. Callers of the button see
// the asked scale, while drawing uses the negated one.
TEST_F(ButtonTest, FlippingHoldsTheNegatedScaleAndAnswersItBack) {
    button_->setScale(2);
    button_->setFlippedX(true);
    EXPECT_FLOAT_EQ(button_->getScaleX(), 2);
    EXPECT_FLOAT_EQ(button_->Node::getScaleX(), -2);
    button_->setFlippedY(true);
    EXPECT_FLOAT_EQ(button_->getScaleY(), 2);
    EXPECT_FLOAT_EQ(button_->Node::getScaleY(), -2);
    // A mirrored button still takes its touches.
    down(Vec2(100, 100));
    up(Vec2(100, 100));
    EXPECT_EQ(log_.back(), "click");
}

// The click removes the button from its parent, the only other owner: the
// reports hold it until they end (AddressSanitizer reports otherwise).
TEST_F(ButtonTest, AClickMayRemoveTheButton) {
    std::string seen;
    // The listener runs inside the button's touch handling, and the button is still used after it
    // returns.
    button_->addClickEventListener([&seen](Ref* sender) {
        auto* button = static_cast<Button*>(sender);
        button->removeFromParent();
        // Reading the description after the removal only works if something still holds the
        // button.
        seen = button->getDescription();
    });
    // Clearing the pool drops the reference left by Button::create.
    endFrame(); // the parent is now the button's only owner
    down(Vec2(100, 100));
    up(Vec2(100, 100));
    // The description was read from a live object, and the parent has lost its one child.
    EXPECT_EQ(seen, "Button");
    EXPECT_EQ(parent_->getChildrenCount(), 0);
}

TEST_F(ButtonTest, TheFactoryMakesButtonsByName) {
    Ref* made = ObjectFactory::getInstance()->createObject("Button");
    auto* button = dynamic_cast<Button*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getDescription(), "Button");
    EXPECT_TRUE(button->isTouchEnabled());
    // A plain widget gives the base description, so the "Button" check above is not just the
    // default.
    EXPECT_EQ(Widget::create()->getDescription(), "Widget");
}

TEST_F(ButtonTest, AClonedButtonLooksAndAnswersAsTheOriginal) {
    button_->setTitleText("OK");
    button_->setZoomScale(0.2f);
    // The clone copies the title and zoom scale set just before.
    Widget* copy = button_->clone();
    auto* twin = dynamic_cast<Button*>(copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getContentSize(), Size(60, 40));
    EXPECT_EQ(twin->getTitleText(), "OK");
    EXPECT_FLOAT_EQ(twin->getZoomScale(), 0.2f);
    twin->setPosition(Vec2(300, 100));
    // The twin is a direct child of the scene, not of the recording parent, so its log below holds
    // no interception entries.
    scene_->addChild(twin);
    log_.clear();
    down(Vec2(300, 100));
    up(Vec2(300, 100));
    // The clone keeps the size but not the listeners, yet the log has entries. So the listeners'
    // callbacks were copied too, and they write to the same log_.
    EXPECT_EQ(log_, (std::vector<std::string>{"began", "ended", "click"}));
}

TEST_F(ButtonTest, SizesAndPositionsFollowTheParentAsFractions) {
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    parent_->addChild(child);
    // The fractions apply to the parent's kWidth x kHeight.
    child->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(child->getContentSize(), Size(kWidth / 2, kHeight / 4));
    child->setPosition(Vec2(120, 80));
    // 120 and 80 are a quarter of the parent's width and height, so the parent must be 480 x 320.
    // The child is then 240 x 80, and with its centred anchor its left edge is 120 - 120 = 0 and
    // its top is 80 + 40 = 120.
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.25f, 0.25f));
    EXPECT_FLOAT_EQ(child->getLeftBoundary(), 0);
    EXPECT_FLOAT_EQ(child->getTopBoundary(), 120);

    // In percent mode a resized parent resizes and moves its widget children.
    child->setSizeMode(Widget::SizeMode::PERCENT);
    child->setPositionMode(Widget::PositionMode::PERCENT);
    // In percent mode the child follows the 200 x 100 parent: 0.5 x 0.25 of it is 100 x 25, and
    // the position 0.25 of it is (50, 25).
    parent_->setContentSize(Size(200, 100));
    EXPECT_EQ(child->getContentSize(), Size(100, 25));
    EXPECT_EQ(child->getPosition(), Vec2(50, 25));
    // A button ignores asked sizes: it keeps its image's.
    button_->setContentSize(Size(10, 10));
    // The button keeps its image's size.
    EXPECT_EQ(button_->getContentSize(), Size(60, 40));
}

TEST_F(ButtonTest, FocusMovesBetweenWidgetsAndForgetsADestroyedOne) {
    Widget* first = Widget::create();
    Widget* second = Widget::create();
    parent_->addChild(first);
    parent_->addChild(second);
    first->setFocused(true);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), first);
    // Moving focus from first to second clears first's flag and sets second's.
    first->dispatchFocusEvent(first, second);
    EXPECT_FALSE(first->isFocused());
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), second);
    // With no focus target of its own, a widget answers the current one.
    EXPECT_EQ(first->findFocusTarget(Widget::FocusDirection::RIGHT, second), second);
    second->removeFromParent();
    // The removed widget is freed once the pool is cleared, and the current focus must not keep
    // pointing at it.
    endFrame();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

// What a person sees of each state: normal, pressed (the pressed image, or
// the one image grown by a tenth), disabled (the disabled image, or the one
// image in grey), each with its title.
TEST_F(ButtonTest, EachStateAsDrawn) {
    writePlainPng("pressed.png", 60, 40, Color4B(0, 160, 0, 255));
    writePlainPng("disabled.png", 60, 40, Color4B(70, 70, 70, 255));
    // This button has all three images and sits as a direct child of the scene at (300, 100), so
    // the two ways of showing each state can be compared side by side.
    Button* three = Button::create("button.png", "pressed.png", "disabled.png", Widget::TextureSource::FILE);
    three->setPosition(Vec2(300, 100));
    scene_->addChild(three);
    for (Button* b : {button_, three}) {
        b->setTitleFontSize(24);
        b->setTitleText("OK");
        b->setTitleColor(Color3B(255, 255, 255));
    }

    test::WidgetPixels pixels(400, 200);
    ASSERT_TRUE(pixels.isComplete());
    const Rgba black{0, 0, 0, 255}, red{200, 0, 0, 255}, green{0, 160, 0, 255}, dark{70, 70, 70, 255};
    // The grey look weighs the red channel by 0.2126, so pure red 200 becomes 42.52, truncated to
    // 42 in each channel.
    const int redGrey = static_cast<int>(0.2126f * 200);
    const Rgba grey{redGrey, redGrey, redGrey, 255};
    // A point inside the image near its left edge, and one just outside the
    // unzoomed image's left edge (inside once it grows by a tenth).
    auto inside = [&](int cx) { return pixels.pixel(cx - 27, 100); };
    auto rim = [&](int cx) { return pixels.pixel(cx - 31, 100); };
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
        Rgba one, oneRim, other;
    };
    const Case cases[] = {
        {"button_normal", [] {}, [] {}, red, black, red},
        {"button_pressed",
         [&] {
             // Separate touch ids let both buttons be held at once, so one render shows both
             // pressed.
             down(Vec2(100, 100), 1);
             down(Vec2(300, 100), 2);
         },
         [&] {
             // Lifting with the same ids ends both presses, so the next case starts from the
             // normal state.
             up(Vec2(100, 100), 1);
             up(Vec2(300, 100), 2);
         },
         red, red, green},
        {"button_disabled",
         [&] {
             button_->setBright(false);
             three->setBright(false);
         },
         [&] {
             button_->setBright(true);
             three->setBright(true);
         },
         grey, black, dark},
    };
    for (const Case& c : cases) {
        c.make();
        // Each state is drawn again from the scene before its pixels are read, and the image is
        // saved for a person to look at.
        pixels.render({scene_});
        pixels.save(c.name);
        EXPECT_TRUE(inside(100).near(c.one)) << c.name << ": " << inside(100);
        EXPECT_TRUE(rim(100).near(c.oneRim)) << c.name << ": " << rim(100);
        EXPECT_TRUE(inside(300).near(c.other)) << c.name << ": " << inside(300);
        // The white title is drawn over the middle of each.
        int titlePixels = 0;
        // A 30 x 20 box around the centre of the one-image button, where the 24-point title "OK"
        // is drawn.
        for (int x = 85; x < 115; ++x) {
            for (int y = 90; y < 110; ++y) {
                const Rgba p = pixels.pixel(x, y);
                if (p.r > 220 && p.g > 220 && p.b > 220) ++titlePixels;
            }
        }
        EXPECT_GT(titlePixels, 10) << c.name;
        c.undo();
    }
}

} // namespace
} // namespace ember
