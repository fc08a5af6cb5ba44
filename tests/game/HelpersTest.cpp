/*
 * Checks small game helpers: byte-based wrapping of pop-up text, a room's hint label, toasts, icon
 * pop-ups and the half-width shift of scenery. The wrap test calls MakeTexture::wrapText with no
 * program running. The other tests launch the default RoomPlan through GameTest, call a helper,
 * advance the virtual clock with seconds() and find the helper's nodes by tag among the running
 * scene's children.
 */
#include "tests/game/GameFixture.h"

#include "game/GameUtils.h"
#include "game/MakeTexture.h"
#include "game/Toast.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/Label.h"

namespace gametest {
namespace {

// The width 18 is treated as 54 bytes and a cut never splits a character: "合成获得:" is 13 bytes, 13
// more three-byte characters reach 52, and a fourteenth would end at 55, so the line breaks before
// it.
TEST(MakeTextureTest, WrapTextCutsEveryEighteenCharactersNeverInsideOne) {
    const std::string han = "鬼"; // three bytes
    std::string eighteen;
    for (int i = 0; i < 18; ++i)
        eighteen += han;
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {eighteen, eighteen},               // 54 bytes: unchanged
        {eighteen + "a", eighteen + "\na"}, // 55 bytes: the last byte on a line of its own
        {eighteen + eighteen + han, eighteen + "\n" + eighteen + "\n" + han},
        // 13 + 3 x 13 = 52 bytes: a fourteenth character would cross byte 54.
        {"合成获得:" + eighteen, "合成获得:鬼鬼鬼鬼鬼鬼鬼鬼鬼鬼鬼鬼鬼\n鬼鬼鬼鬼鬼"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MakeTexture::wrapText(c.text, 18), c.expected);
    }
}

class HelpersTest : public GameTest {
protected:
    ember::Scene* scene() const { return ember::Director::getInstance()->getRunningScene(); }
    std::string textOf(int tag) const {
        auto* label = dynamic_cast<ember::Label*>(scene()->getChildByTag(tag));
        // "(none)" marks a missing or non-label node, so a failed comparison prints it instead of
        // dereferencing null.
        return label ? label->getString() : std::string("(none)");
    }
    // Counts direct children only, so a panel left behind by a replaced toast shows up as a count
    // above 1.
    int childrenTagged(int tag) const {
        int count = 0;
        for (ember::Node* child : scene()->getChildren())
            count += child->getTag() == tag ? 1 : 0;
        return count;
    }
};

TEST_F(HelpersTest, AHintShowsForAboutThreeSecondsAndDropsTextsAskedForMeanwhile) {
    launch(RoomPlan());
    Base_Level* hall = room();
    hall->showMessage("百鬼夜行，当在佳节");
    ember::Label* label = hall->getMessageLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "百鬼夜行，当在佳节");
    EXPECT_EQ(label->getOpacity(), 255) << "the first hint shows at once";
    EXPECT_EQ(label->getPosition(), ember::Vec2(480, 440));
    seconds(1.0f);
    hall->showMessage("second");
    EXPECT_EQ(label->getString(), "百鬼夜行，当在佳节");
    seconds(2.5f);
    EXPECT_FALSE(hall->isMessageShowing());
    EXPECT_EQ(label->getOpacity(), 0);
    hall->showMessage("third");
    EXPECT_EQ(label->getString(), "third");
    EXPECT_EQ(hall->getMessageLabel(), label) << "one label per room";
}

// The second toast replaces the first at once. A 2 s toast is gone by 2.1 s, and a 0.3 s one is
// gone by 0.8 s.
TEST_F(HelpersTest, ANewToastReplacesOneStillShowingAndEvenAShortOneEnds) {
    launch(RoomPlan());
    Toast::makeText("分享成功", 2.0f);
    Toast::makeText("分享失败", 2.0f);
    EXPECT_EQ(childrenTagged(Toast::kPanelTag), 1);
    EXPECT_EQ(childrenTagged(Toast::kTextTag), 1);
    EXPECT_EQ(textOf(Toast::kTextTag), "分享失败");
    ember::Node* panel = scene()->getChildByTag(Toast::kPanelTag);
    EXPECT_EQ(panel->getPosition(), ember::Vec2(480, 108));
    seconds(2.1f);
    EXPECT_EQ(childrenTagged(Toast::kPanelTag), 0);

    Toast::makeText("短", 0.3f);
    seconds(0.8f);
    EXPECT_EQ(childrenTagged(Toast::kTextTag), 0);
}

// The second pop-up waits for the 1.75 s first one, so it shows by 2 s. Its empty image path gives
// it no icon, and it has ended by 4 s.
TEST_F(HelpersTest, AnIconPopUpWaitsForTheOneBeforeIt) {
    launch(RoomPlan());
    MakeTexture::Show("2/chaidaodjt.png", "合成获得:柴刀", 1.75f);
    MakeTexture::Show("", "第二个", 1.75f);
    EXPECT_EQ(textOf(MakeTexture::kTextTag), "合成获得:柴刀");
    ember::Node* icon = scene()->getChildByTag(MakeTexture::kIconTag);
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->getBoundingBox().size.width, 80.0f);
    seconds(1.0f);
    EXPECT_EQ(textOf(MakeTexture::kTextTag), "合成获得:柴刀");
    seconds(1.0f);
    EXPECT_EQ(textOf(MakeTexture::kTextTag), "第二个");
    EXPECT_EQ(scene()->getChildByTag(MakeTexture::kIconTag), nullptr) << "the second has no picture";
    seconds(2.0f);
    EXPECT_EQ(childrenTagged(MakeTexture::kPanelTag), 0);
}

// Adds half of the 960-point width: -273.15 + 480 = 206.85, with y unchanged.
TEST_F(HelpersTest, SceneryPlacedFromTheCentreMovesRightByHalfTheWidth) {
    launch(RoomPlan());
    ember::Node* node = ember::Sprite::create();
    node->setPosition(-273.15f, 247);
    shiftNodeByHalfWidth(node);
    EXPECT_FLOAT_EQ(node->getPositionX(), 206.85f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 247);
}

} // namespace
} // namespace gametest
