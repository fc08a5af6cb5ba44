// The shortest way through the game, from the title to the closing notice,
// as a player takes it: every touch enters through the platform view, the
// saved keys are read from disk after each step, the program is quit and
// started again from its store at checkpoints, and each room is captured
// (EMBER_TEST_SHOTS=DIR writes the pictures). scripts/play-through.txt is
// the same way as a script for the program.
#include "tests/game/GameFixture.h"
#include "tests/game/RoomSpots.h"

#include "game/DaoJu_Pick.h"
#include "game/L3.h"
#include "game/L3_cj.h"
#include "game/L4.h"
#include "game/MainScene.h"
#include "game/Play_Level_1.h"
#include "game/Play_Level_2.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/Sprite_YouHun.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/Label.h"

#include <cstdlib>
#include <map>

namespace gametest {
namespace {

// Scene points (origin bottom-left) at 960x540 (more in RoomSpots.h).
const ember::Vec2 kStart(480, 180);
const ember::Vec2 kNameplate(125, 220);
const float kFade = 0.7f;

class WholeGameTest : public GameTest {
protected:
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("EMBER_TEST_SHOTS"))
            writeShot(std::string(dir) + "/game-" + name + ".png");
    }
    bool atTitle() const {
        ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
        if (!scene) return false;
        for (ember::Node* child : scene->getChildren())
            if (dynamic_cast<MainScene*>(child)) return true;
        return false;
    }
    // Taps a slot of the bag, checking it holds the item the way expects.
    void tapSlot(int k, int id) {
        ASSERT_NE(slot(k), nullptr) << "slot " << k;
        ASSERT_EQ(slot(k)->getPropId(), id) << "slot " << k;
        tap(slotCentre(k));
    }
    // Every item and flag key the game has saved so far, as the test expects
    // them; checked against the disk after each step.
    void expectSaved() {
        const host::PlistValue disk = savedOnDisk();
        for (const auto& [key, value] : ints) {
            const host::PlistValue* found = disk.find(key);
            EXPECT_EQ(found ? found->integerValue() : 0, value) << key;
        }
        for (const auto& [key, value] : bools) {
            const host::PlistValue* found = disk.find(key);
            EXPECT_EQ(found && found->booleanValue(), value) << key;
        }
    }
    // Through an exit with an advert: the fade, then a tap closes the advert.
    void throughAdvert() {
        const int adverts = advertsShown();
        seconds(kFade);
        EXPECT_TRUE(advertOnScreen());
        closeAdvert();
        EXPECT_FALSE(advertOnScreen());
        EXPECT_EQ(advertsShown(), adverts);
    }
    // Quit, start again, and walk from the title into the first room.
    void restartIntoFirstRoom() {
        seconds(0.5f);
        restartWith(nullptr);
        ASSERT_TRUE(atTitle());
        tap(kStart);
        seconds(kFade);
        ASSERT_NE(roomAs<Play_Level_1>(), nullptr);
    }

    std::map<std::string, int64_t> ints;
    std::map<std::string, bool> bools;
};

TEST_F(WholeGameTest, FromTheTitleToTheEndByTheShortestWay) {
    launchTitle();
    ASSERT_TRUE(atTitle());
    shot("title");
    EXPECT_TRUE(savedOnDisk().size() == 0u);

    // ---- First room: the branch, then the door ----
    tap(kStart);
    seconds(kFade);
    ASSERT_NE(roomAs<Play_Level_1>(), nullptr);
    EXPECT_EQ(advertsShown(), 0) << "the start button shows no advert";
    shot("first-room");
    tap(kBranch);
    ints["pro_3"] = 1;
    bools["l1shuzhi"] = true;
    expectSaved();

    // Checkpoint: the branch stays taken.
    restartIntoFirstRoom();
    EXPECT_FALSE(roomAs<Play_Level_1>()->getBranchPick()->isVisible());
    tapSlot(0, 3);
    tapSlot(0, 3); // the close-up opens and closes again: it changes nothing
    expectSaved();

    tap(kDoor);
    throughAdvert();
    ASSERT_NE(roomAs<Play_Level_2>(), nullptr);
    EXPECT_EQ(advertsShown(), 1);

    // ---- Kitchen: machete, steamer and buns, nameplate, rice, calendar ----
    tap(kMachete);
    ints["pro_100"] = 1;
    bools["l2chaidao"] = true;
    expectSaved();
    tap(kSteamer);
    bools["l2zhenglong_status"] = true;
    expectSaved();
    for (int i = 0; i < 5; ++i) {
        tap(kBuns[i]);
        ints["pro_101"] = i + 1;
        bools["l2mantou" + std::to_string(i)] = true;
        expectSaved();
    }
    tap(kNameplate);
    ints["pro_2"] = 1;
    bools["l2mingpai"] = true;
    tap(kBowl);
    ints["pro_103"] = 1;
    bools["l2wan0"] = true;
    expectSaved();
    tapSlot(4, 103);
    tap(kRiceJar);
    ints["pro_103"] = 0;
    ints["pro_104"] = 1;
    bools["l2is_da_mi"] = true;
    expectSaved();
    tap(kCalendar);
    ASSERT_TRUE(roomAs<Play_Level_2>()->isCalendarOpen());
    swipe(ember::Vec2(600, 344), ember::Vec2(700, 344));
    ints["L2_rili_status"] = 1;
    expectSaved();
    swipe(ember::Vec2(600, 344), ember::Vec2(700, 344));
    ints["L2_rili_status"] = 2;
    expectSaved();
    seconds(0.5f);
    shot("kitchen");
    tap(ember::Vec2(300, 450));
    EXPECT_FALSE(roomAs<Play_Level_2>()->isCalendarOpen());

    // Checkpoint: the kitchen comes back as it was left.
    restartIntoFirstRoom();
    tap(kDoor);
    throughAdvert();
    Play_Level_2* kitchen = roomAs<Play_Level_2>();
    ASSERT_NE(kitchen, nullptr);
    EXPECT_TRUE(kitchen->getSteamer()->isVisible());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(kitchen->getBunPick(i)->isVisible());
    EXPECT_FALSE(kitchen->getMachetePick()->isVisible());
    EXPECT_FALSE(kitchen->getNameplatePick()->isVisible());
    EXPECT_EQ(kitchen->getCalendarPage(), 2);
    expectSaved();

    tap(kBackButton);
    seconds(kFade);
    ASSERT_NE(roomAs<Play_Level_1>(), nullptr);

    // ---- First room: the nameplate lights the fire, the machete cuts the branch ----
    // The bag, rebuilt at the restart in id order: nameplate, branch,
    // machete, buns, rice.
    tapSlot(0, 2);
    tap(kNameplateSpot);
    ints["pro_2"] = 0;
    bools["l1_have_fire"] = true;
    expectSaved();
    EXPECT_FALSE(roomAs<Play_Level_1>()->getBarrier()->isVisible());
    seconds(1);
    tapSlot(0, 3);
    tapSlot(1, 100);
    seconds(0.5f);
    shot("branch-close-up");
    tap(kCloseUpBranch);
    ints["pro_3"] = 0;
    ints["pro_4"] = 1;
    ints["pro_5"] = 1;
    expectSaved();
    seconds(1);
    shot("first-room-fire");

    // Checkpoint: the fire burns and the barrier is gone.
    restartIntoFirstRoom();
    EXPECT_EQ(roomAs<Play_Level_1>()->fireCount(), 2);
    EXPECT_FALSE(roomAs<Play_Level_1>()->getBarrier()->isVisible());
    expectSaved();

    tap(kBarrier);
    throughAdvert();
    ASSERT_NE(roomAs<L3_cj>(), nullptr);
    EXPECT_EQ(advertsShown(), 3);
    shot("story");

    // ---- Story scene: the tap that selects the leaves burns them ----
    // The bag, rebuilt: sword, leaves, machete, buns, rice.
    tapSlot(1, 5);
    ints["pro_5"] = 0;
    bools["l3_cj_haveshao"] = true;
    expectSaved();
    seconds(1);
    shot("story-fire");
    seconds(1.1f);
    throughAdvert();
    ASSERT_NE(roomAs<L3>(), nullptr);
    EXPECT_EQ(advertsShown(), 4);
    shot("third-room");

    // Checkpoint: the first room now leads straight to the third room.
    restartIntoFirstRoom();
    tap(kBarrier);
    throughAdvert();
    ASSERT_NE(roomAs<L3>(), nullptr);

    // ---- Third room: a bun for each ghost, then the machete on the door ----
    // The bag, rebuilt: sword, machete, buns, rice.
    tapSlot(2, 101);
    for (int i = 0; i < 5; ++i) {
        tap(kGhosts[i]);
        ints["pro_101"] = 4 - i;
        bools["l3youhun" + std::to_string(i)] = true;
        expectSaved();
    }
    seconds(1);
    tapSlot(1, 100);
    tap(kCoinSpot);
    ASSERT_TRUE(roomAs<L3>()->isDoorOpening());
    seconds(0.3f);
    shot("third-room-door");
    seconds(0.2f);
    throughAdvert();

    // ---- The end ----
    L4* last = roomAs<L4>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getNotice()->getString(), "未完待续,敬请期待");
    shot("last-room");
    expectSaved();
    EXPECT_EQ(savedInt("pro_100"), 1) << "the machete is never used up";

    // Checkpoint: everything done stays done.
    restartIntoFirstRoom();
    tap(kBarrier);
    throughAdvert();
    for (int i = 0; i < L3::kGhostCount; ++i)
        EXPECT_FALSE(roomAs<L3>()->getGhost(i)->isVisible());
    expectSaved();
}

} // namespace
} // namespace gametest
