#include "tests/game/GameFixture.h"
#include "tests/game/RoomSpots.h"

#include "game/L3.h"
#include "game/L3_cj.h"
#include "game/L4.h"
#include "game/Play_Level_1.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/Sprite_YouHun.h"

#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/text/Label.h"

#include <cstdlib>

namespace gametest {
namespace {

// Scene points at 960x540 (more in RoomSpots.h).
const ember::Vec2 kLeavesSpot(721.52f, 363);

Base_Level::RoomMaker story() {
    return [] { return L3_cj::create(); };
}
Base_Level::RoomMaker thirdRoom() {
    return [] { return L3::create(); };
}
Base_Level::RoomMaker lastRoom() {
    return [] { return L4::create(); };
}

class LaterRoomsTest : public GameTest {
protected:
    int slotOf(int id) const {
        for (int k = 0; k < PropLayer::kSlotCount; ++k)
            if (slot(k) && slot(k)->getPropId() == id) return k;
        return -1;
    }
    void select(int id) {
        const int k = slotOf(id);
        ASSERT_GE(k, 0) << "item " << id << " is not in the bag";
        if (!slot(k)->isSelected()) tap(slotCentre(k));
        ASSERT_TRUE(slot(k)->isSelected());
    }
    L3* room3() const { return roomAs<L3>(); }
    void shot(const char* name) {
        if (const char* dir = std::getenv("EMBER_TEST_SHOTS")) writeShot(std::string(dir) + "/" + name);
    }
};

TEST_F(LaterRoomsTest, TheLeavesBurnAnywhereButOnTheSpotAndTheWayLeadsOnTwoSecondsLater) {
    seedSavedInt("pro_5", 1);
    launchWith(story());
    L3_cj* scene = roomAs<L3_cj>();
    ASSERT_NE(scene, nullptr);
    // Selected (as in an earlier room) and then touched on the hidden spot:
    // nothing.
    bag()->selectProp(slot(slotOf(5)));
    ASSERT_TRUE(hasSelectedProp(5));
    tap(kLeavesSpot);
    EXPECT_EQ(savedInt("pro_5"), 1);
    EXPECT_FALSE(savedBool("l3_cj_haveshao"));

    const int adverts = advertsShown();
    const int writes = storeWrites();
    tap(ember::Vec2(300, 200));
    EXPECT_EQ(storeWrites() - writes, 1) << "the leaves and the burnt mark in one write";
    EXPECT_TRUE(savedBool("l3_cj_haveshao"));
    EXPECT_EQ(savedInt("pro_5"), 0);
    EXPECT_TRUE(scene->isBurning());
    seconds(1.5f);
    EXPECT_EQ(roomAs<L3_cj>(), scene) << "still burning";
    shot("story-burning.png");
    seconds(0.6f);
    EXPECT_NE(room3(), nullptr);
    EXPECT_EQ(advertsShown() - adverts, 1);
    seconds(0.5f);
    closeAdvert();
}

// Leaving before the two seconds are up cancels the move onwards.
TEST_F(LaterRoomsTest, TheBackButtonDuringTheBurningMakesOneRoomChange) {
    seedSavedInt("pro_5", 1);
    launchWith(story());
    // The tap that selects the leaves in the bag ends outside the spot: it
    // burns them at once.
    tap(slotCentre(slotOf(5)));
    EXPECT_EQ(slotOf(5), -1);
    EXPECT_TRUE(savedBool("l3_cj_haveshao"));
    ASSERT_TRUE(roomAs<L3_cj>()->isBurning());
    seconds(1.7f);
    const int adverts = advertsShown();
    tap(kBackButton);
    seconds(1.5f);
    EXPECT_NE(roomAs<Play_Level_1>(), nullptr);
    EXPECT_EQ(advertsShown(), adverts);
}

TEST_F(LaterRoomsTest, EachGhostTakesABunAndThenTheMacheteOpensTheDoor) {
    seedSavedInt("pro_100", 1);
    seedSavedInt("pro_101", 5);
    launchWith(thirdRoom());
    ASSERT_NE(room3(), nullptr);
    shot("third-room.png");
    EXPECT_NE(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("menkaidat.png"), nullptr);

    // Without a bun selected a ghost stays.
    tap(kGhosts[0]);
    EXPECT_TRUE(room3()->getGhost(0)->isVisible());
    // With fewer than five fed the coin spot does nothing.
    tap(kCoinSpot);
    EXPECT_FALSE(room3()->getDoorCloseUp()->isVisible());

    select(101);
    for (int i = 0; i < 4; ++i) {
        const int writes = storeWrites();
        tap(kGhosts[i]);
        EXPECT_EQ(storeWrites() - writes, 1) << "the bun and the ghost's mark in one write";
        EXPECT_FALSE(room3()->getGhost(i)->isVisible()) << i;
        EXPECT_TRUE(savedBool("l3youhun" + std::to_string(i)));
        EXPECT_EQ(savedInt("pro_101"), 4 - i);
    }
    select(100);
    tap(kCoinSpot);
    EXPECT_FALSE(room3()->getDoorCloseUp()->isVisible()) << "one ghost is left";

    // Coming back: the fed ghosts stay gone, the new ones drift more slowly.
    const float drift = room3()->getGhost(4)->getDriftDuration();
    restartWith(thirdRoom());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(room3()->getGhost(i)->isVisible()) << i;
    ASSERT_TRUE(room3()->getGhost(4)->isVisible());
    EXPECT_GT(room3()->getGhost(4)->getDriftDuration(), drift);

    select(101);
    tap(kGhosts[4]);
    EXPECT_FALSE(room3()->getGhost(4)->isVisible());
    EXPECT_EQ(savedInt("pro_101"), 0);

    // The coin spot without the machete shows the door and hides it again.
    tap(kCoinSpot);
    EXPECT_FALSE(room3()->getDoorCloseUp()->isVisible());
    EXPECT_FALSE(room3()->isDoorOpening());

    select(100);
    const int adverts = advertsShown();
    tap(kCoinSpot);
    EXPECT_TRUE(room3()->getDoorCloseUp()->isVisible());
    EXPECT_TRUE(room3()->isDoorOpening());
    // A second tap while it opens changes nothing.
    tap(kCoinSpot);
    seconds(0.3f);
    shot("third-room-door.png");
    seconds(0.2f);
    seconds(0.6f);
    ASSERT_NE(roomAs<L4>(), nullptr);
    EXPECT_EQ(advertsShown() - adverts, 1);
    EXPECT_EQ(savedInt("pro_100"), 1) << "the machete stays";
    closeAdvert();
}

TEST_F(LaterRoomsTest, TheLastRoomSaysTheStoryGoesOnAndLeadsBack) {
    launchWith(lastRoom());
    L4* last = roomAs<L4>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getNotice()->getString(), "未完待续,敬请期待");
    seconds(0.2f);
    shot("last-room.png");
    // White text in the middle of the dark picture.
    bool white = false;
    for (int x = 380; x < 580 && !white; ++x)
        white = (pixel(ember::Vec2(static_cast<float>(x), 255)) & 0xff) > 200;
    EXPECT_TRUE(white);
    const int adverts = advertsShown();
    tap(kBackButton);
    seconds(0.7f);
    EXPECT_NE(room3(), nullptr);
    EXPECT_EQ(advertsShown(), adverts);
}

} // namespace
} // namespace gametest
