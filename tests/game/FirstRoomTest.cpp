#include "tests/game/GameFixture.h"
#include "tests/game/RoomSpots.h"

#include "game/DaoJu.h"
#include "game/DaoJu_Pick.h"
#include "game/L3.h"
#include "game/L3_cj.h"
#include "game/MainScene.h"
#include "game/Play_Level_1.h"
#include "game/Play_Level_2.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/SavedKeys.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/Label.h"

#include <cstdlib>

namespace gametest {
namespace {

// Scene points of the first room at 960x540 (more in RoomSpots.h).
const ember::Vec2 kTalisman1(843, 216);
const ember::Vec2 kNoticeBoard(206.85f, 247);

Base_Level::RoomMaker firstRoom() {
    return [] { return Play_Level_1::create(); };
}

class FirstRoomTest : public GameTest {
protected:
    Play_Level_1* hall() const { return roomAs<Play_Level_1>(); }
    L1_ShuZhi* closeUp() const {
        return bag() ? dynamic_cast<L1_ShuZhi*>(bag()->getChildByTag(PropLayer::kCloseUpTag)) : nullptr;
    }
    // The slot index holding the item, or -1.
    int slotOf(int id) const {
        for (int k = 0; k < PropLayer::kSlotCount; ++k)
            if (slot(k) && slot(k)->getPropId() == id) return k;
        return -1;
    }
    void select(int id) {
        const int k = slotOf(id);
        ASSERT_GE(k, 0) << "item " << id << " is not in the bag";
        tap(slotCentre(k));
        ASSERT_TRUE(slot(k)->isSelected());
    }
};

TEST_F(FirstRoomTest, AFreshRoomShowsItsThingsAndTakesTheBranchAndTalismans) {
    launchWith(firstRoom());
    ASSERT_NE(hall(), nullptr);
    EXPECT_TRUE(hall()->getBarrier()->isVisible());
    EXPECT_FALSE(hall()->getNameplateSpot()->isVisible());
    EXPECT_EQ(hall()->fireCount(), 0);
    // The notice board stands on the screen, left of the centre, and a tap
    // turns it to its close-up and back.
    DaoJu* board = hall()->getNoticeBoard();
    EXPECT_FLOAT_EQ(board->getPositionX(), 480 - 273.15f);
    EXPECT_FALSE(board->isShowingSecond());
    tap(kNoticeBoard);
    EXPECT_TRUE(board->isShowingSecond());
    tap(kNoticeBoard);
    EXPECT_FALSE(board->isShowingSecond());

    int writes = storeWrites();
    tap(kBranch);
    EXPECT_FALSE(hall()->getBranchPick()->isVisible());
    EXPECT_TRUE(savedBool("l1shuzhi"));
    EXPECT_EQ(savedInt("pro_3"), 1);
    EXPECT_EQ(storeWrites() - writes, 1);
    tap(kTalisman1);
    EXPECT_TRUE(savedBool("l1fu0"));
    EXPECT_EQ(savedInt("pro_1"), 1);
    EXPECT_NE(roomAs<Play_Level_1>(), nullptr) << "no touch so far leaves the room";

    // Coming back shows them taken.
    restartWith(firstRoom());
    EXPECT_FALSE(hall()->getBranchPick()->isVisible());
    EXPECT_FALSE(hall()->getTalismanPick(0)->isVisible());
    EXPECT_TRUE(hall()->getTalismanPick(1)->isVisible());
    EXPECT_EQ(slotOf(3), 1) << "rebuilt in id order";
}

TEST_F(FirstRoomTest, TheBarrierGivesAHintUntilTheFireIsLit) {
    launchWith(firstRoom());
    const int adverts = advertsShown();
    tap(kBarrier);
    ASSERT_TRUE(hall()->isMessageShowing());
    EXPECT_EQ(hall()->getMessageLabel()->getString(), Play_Level_1::kBarrierHint);
    EXPECT_EQ(advertsShown(), adverts);
    EXPECT_NE(hall(), nullptr);
}

TEST_F(FirstRoomTest, TheNameplateLightsTheFireOnlyOnTheFestivalPage) {
    seedSavedInt("pro_2", 1);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        seedSavedInt("L2_rili_status", page);
        restartWith(firstRoom());
        select(2);
        tap(kNameplateSpot);
        EXPECT_EQ(savedInt("pro_2"), 1) << "the nameplate stays in the bag";
        EXPECT_TRUE(slot(slotOf(2))->isSelected());
        EXPECT_FALSE(savedBool("l1_have_fire"));
        EXPECT_TRUE(hall()->getBarrier()->isVisible());
    }

    seedSavedInt("L2_rili_status", 2);
    restartWith(firstRoom());
    select(2);
    const int writes = storeWrites();
    tap(kNameplateSpot);
    EXPECT_EQ(storeWrites() - writes, 1) << "the nameplate's count and the fire in one write";
    EXPECT_TRUE(savedBool("l1_have_fire"));
    EXPECT_EQ(savedInt("pro_2"), 0);
    EXPECT_EQ(slotOf(2), -1);
    EXPECT_EQ(hall()->fireCount(), 2);
    EXPECT_TRUE(hall()->getNameplateSpot()->isVisible());
    EXPECT_FALSE(hall()->getBarrier()->isVisible());

    // Built again, the room shows the fire as it was left.
    restartWith(firstRoom());
    EXPECT_EQ(hall()->fireCount(), 2);
    EXPECT_TRUE(hall()->getNameplateSpot()->isVisible());
    EXPECT_FALSE(hall()->getBarrier()->isVisible());
}

TEST_F(FirstRoomTest, TheExitsLeadWhereTheSavedGameSays) {
    struct Case {
        const char* name;
        ember::Vec2 at;
        bool fire;
        bool leavesBurnt;
        int adverts;
        std::function<bool(Base_Level*)> arrived;
    };
    const Case cases[] = {
        {"door", kDoor, false, false, 1,
         [](Base_Level* r) { return dynamic_cast<Play_Level_2*>(r) != nullptr; }},
        {"barrier to the story", kBarrier, true, false, 1,
         [](Base_Level* r) { return dynamic_cast<L3_cj*>(r) != nullptr; }},
        {"barrier to the third room", kBarrier, true, true, 1,
         [](Base_Level* r) { return dynamic_cast<L3*>(r) != nullptr; }},
        {"back to the title", kBackButton, false, false, 0, [](Base_Level* r) { return r == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedSavedBool("l1_have_fire", c.fire);
        seedSavedBool("l3_cj_haveshao", c.leavesBurnt);
        restartWith(firstRoom());
        const int before = advertsShown();
        tap(c.at);
        seconds(0.7f);
        EXPECT_TRUE(c.arrived(room()));
        EXPECT_EQ(advertsShown() - before, c.adverts);
        if (c.adverts) closeAdvert();
        EXPECT_FALSE(advertOnScreen());
    }
    ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    bool title = false;
    for (ember::Node* child : scene->getChildren())
        title = title || dynamic_cast<MainScene*>(child);
    EXPECT_TRUE(title);
}

TEST_F(FirstRoomTest, TheCloseUpClosesWithoutTheMacheteAndCutsTheBranchWithIt) {
    seedSavedInt("pro_3", 1);
    seedSavedInt("pro_100", 1);
    launchWith(firstRoom());
    select(3);
    ASSERT_NE(closeUp(), nullptr);
    EXPECT_FALSE(closeUp()->getHitArea()->isVisible());

    // The branch touched without the machete: closed, nothing changes.
    tap(kCloseUpBranch);
    EXPECT_EQ(closeUp(), nullptr);
    EXPECT_EQ(savedInt("pro_3"), 1);
    EXPECT_EQ(savedInt("pro_4"), 0);

    // With the machete selected a touch outside leaves it open; on the
    // branch it cuts it. (The branch is still selected: this tap unselects
    // it and opens the close-up again.)
    tap(slotCentre(slotOf(3)));
    ASSERT_NE(closeUp(), nullptr);
    select(100);
    EXPECT_NE(closeUp(), nullptr) << "selecting the machete in the bag keeps the close-up";
    tap(ember::Vec2(60, 60));
    EXPECT_NE(closeUp(), nullptr);
    const int writes = storeWrites();
    tap(kCloseUpBranch);
    EXPECT_EQ(closeUp(), nullptr);
    EXPECT_EQ(storeWrites() - writes, 1) << "branch out, sword and leaves in, in one write";
    EXPECT_EQ(savedInt("pro_3"), 0);
    EXPECT_EQ(savedInt("pro_4"), 1);
    EXPECT_EQ(savedInt("pro_5"), 1);
    EXPECT_EQ(savedInt("pro_100"), 1) << "the machete stays";
    EXPECT_FALSE(savedBool("l1taomujian")) << "the close-up's own items are never shown nor taken";
    EXPECT_FALSE(savedBool("l1kuye"));
    seconds(1);
    EXPECT_EQ(slotOf(4), 1);
    EXPECT_EQ(slotOf(5), 2);
}

// The close-up lies over the door: its touches must not reach the room.
TEST_F(FirstRoomTest, TheBranchCloseUpKeepsItsTouchesFromTheDoorUnderneath) {
    seedSavedInt("pro_3", 1);
    seedSavedInt("pro_100", 1);
    launchWith(firstRoom());
    ASSERT_TRUE(hall()->getDoorArea()->getBoundingBox().containsPoint(kCloseUpBranch));
    select(3);
    select(100);
    const int adverts = advertsShown();
    tap(kCloseUpBranch);
    seconds(0.7f);
    EXPECT_NE(hall(), nullptr) << "still in the first room";
    EXPECT_EQ(advertsShown(), adverts);
    EXPECT_EQ(savedInt("pro_4"), 1) << "the cut happened here";

    // Closed, the door works again.
    tap(kDoor);
    seconds(0.7f);
    EXPECT_NE(roomAs<Play_Level_2>(), nullptr);
}

TEST_F(FirstRoomTest, TheRoomAsThePlayerSeesIt) {
    seedSavedBool("l1_have_fire", true);
    launchWith(firstRoom());
    seconds(1);
    if (const char* dir = std::getenv("EMBER_TEST_SHOTS"))
        writeShot(std::string(dir) + "/first-room-fire.png");
    // The fire burns over the left torch holder.
    const uint32_t torch = pixel(ember::Vec2(118, 370));
    EXPECT_GT((torch >> 16) & 0xff, 120u) << std::hex << torch;
}

// Back at the title the bag hangs in no room, its item's name still popping
// up: quitting, there or in the fade, lets that go with the director. (A
// pop-up left in the action manager keeps it, and it the pop-up, for good.)
TEST_F(FirstRoomTest, QuittingWithTheBagOutOfAnyRoomLeavesNoActionOfItBehind) {
    for (float afterExit : {0.1f, 0.7f}) {
        SCOPED_TRACE(afterExit);
        seedSavedInt("pro_1", 1);
        restartWith(firstRoom());
        seconds(0.5f); // the rebuilt bag's icon has flown in
        select(1);
        ember::Node* name = bag()->getChildByTag(1);
        ASSERT_NE(name, nullptr);
        name->retain();
        tap(kBackButton);
        seconds(afterExit);
        EXPECT_EQ(room(), nullptr) << "leaving for the title";
        EXPECT_EQ(bag()->getParent(), nullptr);
        EXPECT_GT(name->getNumberOfRunningActions(), 0u);
        ASSERT_EQ(program_->stop(), 0);
        program_.reset();
        EXPECT_EQ(name->getNumberOfRunningActions(), 0u);
        name->release();
    }
}

} // namespace
} // namespace gametest
