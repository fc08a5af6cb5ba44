/*
 * These tests exercise a touch-driven menu of image items. The fixture writes three plain PNGs,
 * builds items A, B and C, adds them to a menu at the scene origin, and logs each activation by
 * name. Each test sends touches through the fixture's down, move, up, cancel or play helpers. It
 * then checks which item was selected or activated, how many touches reached a listener behind the
 * menu, and which image of each item is visible. Several tests change z-order, visibility,
 * parenting or item images partway through and expect the menu to end in its WAITING state.
 */
#include "ember/widgets/Menu.h"

#include "ember/graphics/sprites/Sprite.h"
#include "ember/widgets/MenuItem.h"
#include "tests/ember/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

// Three image items side by side, 40 x 30 points each, centred at y 100:
// A at x 100, B at x 200, and C at x 300, which has a disabled image and
// starts disabled. Activations are logged by item name.
class MenuTest : public test::WidgetTest {
protected:
    void SetUp() override {
        test::WidgetTest::SetUp();
        // When the base set-up has marked the test skipped, nothing is built, so a_, b_, c_ and
        // menu_ stay null.
        if (IsSkipped()) return;
        writePlainPng("normal.png", 40, 30, Color4B(200, 0, 0, 255));
        writePlainPng("selected.png", 40, 30, Color4B(0, 200, 0, 255));
        writePlainPng("disabled.png", 40, 30, Color4B(90, 90, 90, 255));
        // Each item is centred on its position. A, at 40 x 30, spans x 80 to 120 and y 85 to 115,
        // and B and C are the same shape shifted right.
        a_ = item("A", Vec2(100, 100));
        b_ = item("B", Vec2(200, 100));
        c_ = item("C", Vec2(300, 100), "disabled.png");
        // C is disabled before the menu is made, so it shows its disabled image from the start, as
        // the disabling test expects.
        c_->setEnabled(false);
        // List order sets each item's local z order: A 0, B 1, C 2.
        menu_ = Menu::create({a_, b_, c_});
        // Item coordinates are the scene's with the menu's origin moved to
        // the window's lower-left corner.
        menu_->setPosition(Vec2::ZERO);
        scene_->addChild(menu_);
    }

    MenuItemImage* item(const std::string& name, const Vec2& at, const std::string& disabled = "") {
        MenuItemImage* made = MenuItemImage::create("normal.png", "selected.png", disabled,
                                                    [this, name](Ref*) { activated_.push_back(name); });
        made->setName(name);
        made->setPosition(at);
        return made;
    }

    MenuItemImage* a_ = nullptr;
    MenuItemImage* b_ = nullptr;
    MenuItemImage* c_ = nullptr;
    Menu* menu_ = nullptr;
    std::vector<std::string> activated_;
};

// The menu's position places its origin, at the window's centre until it is
// moved: item coordinates are measured from there.
TEST_F(MenuTest, CoversTheWindowWithItsOriginAtTheCentreAndStacksItemsInListOrder) {
    Menu* fresh = Menu::create();
    scene_->addChild(fresh);
    EXPECT_EQ(fresh->getContentSize(), Size(kWidth, kHeight));
    EXPECT_EQ(fresh->getPosition(), Vec2(kWidth / 2, kHeight / 2));
    EXPECT_EQ(fresh->convertToWorldSpace(Vec2::ZERO), Vec2(kWidth / 2, kHeight / 2));
    EXPECT_EQ(a_->getLocalZOrder(), 0);
    EXPECT_EQ(c_->getLocalZOrder(), 2);
    EXPECT_EQ(a_->getContentSize(), Size(40, 30));
    // A is centred at (100, 100) with size 40 x 30, so its rect starts at (100 - 20, 100 - 15) =
    // (80, 85).
    EXPECT_EQ(a_->rect(), Rect(80, 85, 40, 30));
    EXPECT_EQ(menu_->getDescription(), "<Menu | Tag = -1>");
    EXPECT_EQ(a_->getDescription(), "<MenuItem | tag = -1>");
}

TEST_F(MenuTest, TouchSequencesActivateTheItemSelectedWhenTheFingerLifts) {
    listenBehind();
    struct Case {
        const char* name;
        TouchSteps steps;
        std::vector<std::string> activated;
        int behind; // touches that went past the menu
    };
    // The point off, at y 250, lies above every item, because the items only reach y 115.
    const Vec2 onA(100, 100), onB(200, 100), onC(300, 100), off(100, 250);
    const Case cases[] = {
        {"down and up on A", {{DOWN, onA}, {UP, onA}}, {"A"}, 0},
        {"down on A, slide to B, up", {{DOWN, onA}, {MOVE, onB}, {UP, onB}}, {"B"}, 0},
        {"down on A, slide off, up", {{DOWN, onA}, {MOVE, off}, {UP, off}}, {}, 0},
        {"down on A, off and back, up", {{DOWN, onA}, {MOVE, off}, {MOVE, onA}, {UP, onA}}, {"A"}, 0},
        // The lift is not tested again: the item selected last is activated.
        {"down on A, up elsewhere without a move", {{DOWN, onA}, {UP, off}}, {"A"}, 0},
        {"down on A, cancelled", {{DOWN, onA}, {CANCEL, onA}}, {}, 0},
        {"down on no item", {{DOWN, off}, {UP, off}}, {}, 1},
        {"down on a disabled item", {{DOWN, onC}, {UP, onC}}, {}, 1},
        {"an item's right and top edges hit it", {{DOWN, Vec2(120, 115)}, {UP, Vec2(120, 115)}}, {"A"}, 0},
    };
    // All cases run on the same menu, one after another. The per-case checks on selection and
    // WAITING state therefore also show that no case leaves a touch tracked for the next one.
    for (const Case& c : cases) {
        activated_.clear();
        behindBegan_ = 0;
        play(c.steps);
        EXPECT_EQ(activated_, c.activated) << c.name;
        EXPECT_EQ(behindBegan_, c.behind) << c.name;
        EXPECT_FALSE(a_->isSelected()) << c.name;
        EXPECT_FALSE(b_->isSelected()) << c.name;
        EXPECT_EQ(menu_->getState(), Menu::State::WAITING) << c.name;
    }
}

TEST_F(MenuTest, TheSelectionFollowsTheFingerAndShowsTheSelectedImage) {
    down(Vec2(100, 100));
    EXPECT_TRUE(a_->isSelected());
    EXPECT_FALSE(a_->getNormalImage()->isVisible());
    EXPECT_TRUE(a_->getSelectedImage()->isVisible());
    move(Vec2(200, 100));
    EXPECT_FALSE(a_->isSelected());
    EXPECT_TRUE(a_->getNormalImage()->isVisible());
    EXPECT_FALSE(a_->getSelectedImage()->isVisible());
    EXPECT_TRUE(b_->isSelected());
    EXPECT_EQ(menu_->getSelectedItem(), b_);
    up(Vec2(200, 100));
    EXPECT_EQ(activated_, (std::vector<std::string>{"B"}));
}

TEST_F(MenuTest, ASecondFingerWhileOneIsTrackedIsNotClaimed) {
    listenBehind();
    // Finger 1 is claimed by A. Finger 2 lands on B but is passed to the listener behind, so B is
    // never selected and only A activates when finger 1 lifts.
    down(Vec2(100, 100), 1);
    down(Vec2(200, 100), 2);
    EXPECT_EQ(behindBegan_, 1);
    EXPECT_FALSE(b_->isSelected());
    up(Vec2(200, 100), 2);
    up(Vec2(100, 100), 1);
    EXPECT_EQ(activated_, (std::vector<std::string>{"A"}));
}

TEST_F(MenuTest, OverlappingItemsGoToTheLaterChild) {
    // B now spans x 90 to 130 and overlaps A's x 80 to 120. The point x 115 lies in both, and B
    // wins because it is the later child.
    b_->setPosition(Vec2(110, 100)); // over A's right part; added after A
    down(Vec2(115, 100));
    up(Vec2(115, 100));
    // The new z order does not change hit order until frame() has sorted the children, after which
    // A is found first at x 115.
    b_->setLocalZOrder(-1); // now below A, once a frame has sorted the items
    frame();
    down(Vec2(115, 100));
    up(Vec2(115, 100));
    EXPECT_EQ(activated_, (std::vector<std::string>{"B", "A"}));
}

TEST_F(MenuTest, HiddenOrDisabledMenusAndItemsLetTheTouchThrough) {
    listenBehind();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
    };
    // The holder gives the last case an ancestor whose visibility can change without touching the
    // menu itself.
    Node* holder = Layer::create();
    scene_->addChild(holder);
    const Case cases[] = {
        {"menu hidden", [&] { menu_->setVisible(false); }, [&] { menu_->setVisible(true); }},
        {"menu disabled", [&] { menu_->setEnabled(false); }, [&] { menu_->setEnabled(true); }},
        {"item hidden", [&] { a_->setVisible(false); }, [&] { a_->setVisible(true); }},
        {"item disabled", [&] { a_->setEnabled(false); }, [&] { a_->setEnabled(true); }},
        {"an ancestor hidden",
         [&] {
             // Retaining keeps the menu alive between its removal from the scene and its adoption
             // by the holder. It is released once the holder owns it.
             menu_->retain();
             menu_->removeFromParent();
             holder->addChild(menu_);
             menu_->release();
             holder->setVisible(false);
         },
         [&] { holder->setVisible(true); }},
    };
    // Each undo restores the state before the next case. The ancestor case leaves the menu inside
    // the shown holder, so the final tap checks the menu there.
    for (const Case& c : cases) {
        c.make();
        // A tap at A's centre must pass through to the listener behind and activate nothing.
        EXPECT_EQ(tapAndCountBehind(Vec2(100, 100)), 1) << c.name;
        EXPECT_TRUE(activated_.empty()) << c.name;
        c.undo();
    }
    // And once everything is shown again the menu claims it.
    EXPECT_EQ(tapAndCountBehind(Vec2(100, 100)), 0);
    EXPECT_EQ(activated_, (std::vector<std::string>{"A"}));
}

TEST_F(MenuTest, DisablingShowsTheDisabledImageOrKeepsTheNormalOne) {
    EXPECT_FALSE(c_->getNormalImage()->isVisible());
    EXPECT_TRUE(c_->getDisabledImage()->isVisible());
    c_->setEnabled(true);
    EXPECT_TRUE(c_->getNormalImage()->isVisible());
    EXPECT_FALSE(c_->getDisabledImage()->isVisible());

    // A has no disabled image, so disabling it keeps the normal image showing rather than hiding
    // everything.
    a_->setEnabled(false); // no disabled image
    EXPECT_TRUE(a_->getNormalImage()->isVisible());
    EXPECT_FALSE(a_->getSelectedImage()->isVisible());
}

TEST_F(MenuTest, SettingTheImageAlreadyInASlotKeepsIt) {
    struct Case {
        const char* name;
        std::function<Node*()> current;
        std::function<void(Node*)> set;
    };
    const Case cases[] = {
        {"normal", [&] { return b_->getNormalImage(); }, [&](Node* n) { b_->setNormalImage(n); }},
        {"selected", [&] { return b_->getSelectedImage(); }, [&](Node* n) { b_->setSelectedImage(n); }},
        {"disabled", [&] { return c_->getDisabledImage(); }, [&](Node* n) { c_->setDisabledImage(n); }},
    };
    for (const Case& c : cases) {
        Node* image = c.current();
        ASSERT_NE(image, nullptr) << c.name;
        // An item holds its images as children, so the image's parent is the item whose child
        // count is compared after re-setting the slot.
        MenuItem* owner = static_cast<MenuItem*>(image->getParent());
        const ssize_t children = owner->getChildrenCount();
        c.set(image);
        EXPECT_EQ(c.current(), image) << c.name;
        EXPECT_EQ(image->getParent(), owner) << c.name;
        EXPECT_EQ(owner->getChildrenCount(), children) << c.name;
    }
    // The selected image still shows when pressed.
    down(Vec2(200, 100));
    EXPECT_TRUE(b_->getSelectedImage()->isVisible());
    up(Vec2(200, 100));
}

TEST_F(MenuTest, ReplacingAnImageRemovesTheOldNodeAndResizesFromTheNormalOne) {
    writePlainPng("wide.png", 60, 20, Color4B(0, 0, 200, 255));
    Sprite* wide = Sprite::create("wide.png");
    Node* old = a_->getNormalImage();
    // Retaining keeps the replaced image alive so its parent can still be read after the item
    // drops it.
    old->retain();
    a_->setNormalImage(wide);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(wide->getParent(), a_);
    EXPECT_EQ(wide->getTag(), 1);
    // The item's content size follows its normal image, which changes from 40 x 30 to 60 x 20.
    EXPECT_EQ(a_->getContentSize(), Size(60, 20));
    old->release();

    // A node that already belongs elsewhere is not taken.
    Sprite* elsewhere = Sprite::create("wide.png");
    scene_->addChild(elsewhere);
    Node* selected = a_->getSelectedImage();
    a_->setSelectedImage(elsewhere);
    EXPECT_EQ(a_->getSelectedImage(), selected);
    EXPECT_EQ(elsewhere->getParent(), scene_);
}

// The callback removes every item of the menu, its own among them: the item
// and the function being run must outlive the call (AddressSanitizer
// reports the use of either after it is freed).
TEST_F(MenuTest, ACallbackMayRemoveItsOwnItem) {
    const std::string label = "a text the callback reads after the removal";
    std::string seen;
    bool enabledAfter = false;
    // The closure's copy of the label is read after removeAllChildren, and so is the sender. Both
    // have to stay alive until the callback returns.
    MenuItemImage* doomed = MenuItemImage::create("normal.png", "selected.png", [&, label](Ref* sender) {
        menu_->removeAllChildren();
        seen = label;
        enabledAfter = static_cast<MenuItem*>(sender)->isEnabled();
    });
    doomed->setPosition(Vec2(100, 200));
    menu_->addChild(doomed);
    endFrame(); // the menu is now the item's only owner
    // The point (100, 200) is the new item's centre, well above A, which ends at y 115.
    down(Vec2(100, 200));
    up(Vec2(100, 200));
    EXPECT_EQ(seen, label);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(menu_->getChildrenCount(), 0);
    // Removing the selected item also clears the menu's selection.
    EXPECT_EQ(menu_->getSelectedItem(), nullptr);
}

TEST_F(MenuTest, ExitingWhileTrackingUnselectsWithoutActivating) {
    down(Vec2(100, 100));
    ASSERT_TRUE(a_->isSelected());
    // The retain keeps the menu alive after removal from the scene. Leaving the scene must drop
    // the selection and tracking, so the later lift activates nothing.
    menu_->retain();
    menu_->removeFromParent();
    EXPECT_FALSE(a_->isSelected());
    EXPECT_EQ(menu_->getState(), Menu::State::WAITING);
    up(Vec2(100, 100));
    EXPECT_TRUE(activated_.empty());
    menu_->release();
}

TEST_F(MenuTest, MenusDrawTheImageOfEachState) {
    // The target is 400 x 200 so that all three item centres and the empty point at (100, 150) can
    // be sampled.
    test::WidgetPixels pixels(400, 200);
    ASSERT_TRUE(pixels.isComplete());
    down(Vec2(200, 100)); // B pressed
    pixels.render({scene_});
    pixels.save("menu_items_normal_selected_disabled");
    // The expected colours are A red (normal), B green (selected while pressed) and C grey
    // (disabled). The point (100, 150) is above every item and keeps the black background.
    EXPECT_TRUE(pixels.pixel(100, 100).near({200, 0, 0, 255})) << pixels.pixel(100, 100);
    EXPECT_TRUE(pixels.pixel(200, 100).near({0, 200, 0, 255})) << pixels.pixel(200, 100);
    EXPECT_TRUE(pixels.pixel(300, 100).near({90, 90, 90, 255})) << pixels.pixel(300, 100);
    EXPECT_TRUE(pixels.pixel(100, 150).near({0, 0, 0, 255})) << pixels.pixel(100, 150);
    // Cancelling ends the tracked touch without activating B, as the cancelled case above shows.
    cancel(Vec2(200, 100));
}

} // namespace
} // namespace ember
