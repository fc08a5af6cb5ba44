/*
 * Drives the kitchen room (Play_Level_2) through the GameTest fixture with taps and swipes at
 * 960x540 design spots. After each step it checks sprite visibility, the textures shown and the
 * keys the room saves. restartWith builds a fresh room from the same maker, so each test can see
 * what the room reads back from the store. A write count taken before a tap and compared after it
 * shows whether that tap saved anything.
 */
#include "tests/game/GameFixture.h"
#include "tests/game/RoomSpots.h"

#include "game/DaoJu_Pick.h"
#include "game/Play_Level_1.h"
#include "game/Play_Level_2.h"
#include "game/Prop.h"
#include "game/PropLayer.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/TextureCache.h"

#include <cstdlib>

namespace gametest {
namespace {

// The kitchen's second bowl at 960x540 (more in RoomSpots.h).
const ember::Vec2 kBowl2(270, 159);

// Returns a maker rather than a room, so launchWith and restartWith each build their own fresh
// Play_Level_2.
Base_Level::RoomMaker kitchen() {
    return [] { return Play_Level_2::create(); };
}

// True only when the sprite draws the very texture object that the director's cache holds under
// that key, so the image must already be cached under exactly this name.
bool shows(const ember::Sprite* sprite, const char* image) {
    return sprite->getTexture() == ember::Director::getInstance()->getTextureCache()->getTextureForKey(image);
}

class SecondRoomTest : public GameTest {
protected:
    Play_Level_2* room2() const { return roomAs<Play_Level_2>(); }
    // Scans the bag's slots in index order, skipping empty ones, and returns the first slot
    // holding the prop id, or -1 when no slot holds it.
    int slotOf(int id) const {
        for (int k = 0; k < PropLayer::kSlotCount; ++k)
            if (slot(k) && slot(k)->getPropId() == id) return k;
        return -1;
    }
};

TEST_F(SecondRoomTest, TheSteamerOpensOnceAndItsBunsAreTakenOneByOne) {
    launchWith(kitchen());
    ASSERT_NE(room2(), nullptr);
    EXPECT_FALSE(room2()->getSteamer()->isVisible());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(room2()->getBunPick(i)->isVisible()) << i;
    EXPECT_TRUE(room2()->getSmallCalendar()->isVisible());
    EXPECT_FALSE(room2()->getBigCalendar()->isVisible());
    EXPECT_TRUE(shows(room2()->getSmallCalendar(), "2/rilidt1.png"));
    for (DaoJu_Pick* pick : {room2()->getMachetePick(), room2()->getMousePick(), room2()->getBowlPick(0),
                             room2()->getBowlPick(1), room2()->getBowlPick(2), room2()->getCompassPick(),
                             room2()->getNameplatePick()})
        EXPECT_TRUE(pick->isVisible()) << pick->getKey();
    EXPECT_FALSE(room2()->getCompassPick()->isEnabled());

    // A bun cannot be taken through the closed steamer.
    tap(kBuns[0]);
    // The first tap at a bun's spot lands on the closed steamer: it opens the steamer and takes no
    // bun.
    EXPECT_FALSE(savedBool("l2mantou0"));
    EXPECT_TRUE(savedBool("l2zhenglong_status")) << "that tap opened it";
    EXPECT_TRUE(room2()->getSteamer()->isVisible());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(room2()->getBunPick(i)->isVisible()) << i;
    // Write count before the second tap on the open steamer; an unchanged count proves that tap
    // saved nothing.
    const int writes = storeWrites();
    tap(kSteamer + ember::Vec2(-30, 20));
    EXPECT_EQ(storeWrites(), writes) << "opening it again changes nothing";

    // Each bun sets its own l2mantou key and raises pro_101 by one, so after bun i the count is i
    // + 1, ending at 5 for five buns.
    for (int i = 0; i < 5; ++i) {
        tap(kBuns[i]);
        EXPECT_TRUE(savedBool("l2mantou" + std::to_string(i))) << i;
        EXPECT_EQ(savedInt("pro_101"), i + 1);
    }
    tap(kMachete);
    EXPECT_EQ(savedInt("pro_100"), 1);

    // After a restart, the open steamer, the taken buns and the taken machete are all read back
    // from the store, not from the room's memory.
    restartWith(kitchen());
    EXPECT_TRUE(room2()->getSteamer()->isVisible());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(room2()->getBunPick(i)->isVisible()) << i;
    EXPECT_FALSE(room2()->getMachetePick()->isVisible());
}

// Taken buns stay in the bag, also when a store says so before the steamer
// was ever opened.
TEST_F(SecondRoomTest, OpeningTheSteamerShowsOnlyTheBunsNotYetTaken) {
    // Seeded before launch, so the bun counts as taken even though the steamer was never opened in
    // this run.
    seedSavedBool("l2mantou2", true);
    launchWith(kitchen());
    tap(kSteamer);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(room2()->getBunPick(i)->isVisible(), i != 2) << i;
}

TEST_F(SecondRoomTest, SwipesTurnTheCalendarOnToTheFestivalAndNoFurther) {
    launchWith(kitchen());
    tap(kCalendar);
    ASSERT_TRUE(room2()->isCalendarOpen());
    EXPECT_TRUE(shows(room2()->getBigCalendar(), "2/rl13.png"));

    struct Swipe {
        const char* name;
        ember::Vec2 from, to;
        int page;
    };
    // Each row's page is the page expected after that swipe. A vertical move or a 10-point move
    // leaves page 0. The right swipe turns to 1 and the left swipe turns on to 2, so both
    // directions go forward. A further swipe at page 2 stays at 2.
    const Swipe swipes[] = {
        {"vertical", {648, 300}, {648, 400}, 0},
        {"ten points", {600, 344}, {610, 344}, 0},
        {"right", {600, 344}, {700, 344}, 1},
        {"left", {700, 344}, {600, 344}, 2},
        {"past the last page", {600, 344}, {700, 344}, 2},
    };
    for (const Swipe& s : swipes) {
        SCOPED_TRACE(s.name);
        swipe(s.from, s.to);
        EXPECT_TRUE(room2()->isCalendarOpen());
        EXPECT_EQ(room2()->getCalendarPage(), s.page);
        // The page is saved on every swipe, so L2_rili_status always equals the page on screen.
        EXPECT_EQ(savedInt("L2_rili_status"), s.page);
    }
    EXPECT_TRUE(shows(room2()->getBigCalendar(), "2/rl15.png"));

    // A touch outside closes it on the page it shows.
    tap(ember::Vec2(300, 400));
    EXPECT_FALSE(room2()->isCalendarOpen());
    EXPECT_TRUE(shows(room2()->getSmallCalendar(), "2/rilidt3.png"));

    restartWith(kitchen());
    EXPECT_EQ(room2()->getCalendarPage(), 2);
    EXPECT_TRUE(shows(room2()->getSmallCalendar(), "2/rilidt3.png"));
    tap(kCalendar);
    EXPECT_TRUE(shows(room2()->getBigCalendar(), "2/rl15.png"));
}

TEST_F(SecondRoomTest, ADamagedCalendarPageIsTakenAsTheFirst) {
    // A stored page below 0 and one past the last page (2) both fall back to page 0 and the first
    // small image.
    for (int page : {-3, 7}) {
        SCOPED_TRACE(page);
        seedSavedInt("L2_rili_status", page);
        restartWith(kitchen());
        ASSERT_NE(room2(), nullptr);
        EXPECT_EQ(room2()->getCalendarPage(), 0);
        EXPECT_TRUE(shows(room2()->getSmallCalendar(), "2/rilidt1.png"));
    }
}

TEST_F(SecondRoomTest, AnEmptyBowlOnTheRiceJarComesBackFullOnce) {
    launchWith(kitchen());
    tap(kBowl);
    tap(kBowl2);
    // Both bowls share one slot, counted as 2 in pro_103.
    ASSERT_EQ(savedInt("pro_103"), 2);
    // Nothing selected: nothing happens.
    tap(kRiceJar);
    EXPECT_FALSE(savedBool("l2is_da_mi"));

    // Selects the bowl slot; without a selection the jar ignores the tap above.
    tap(slotCentre(slotOf(103)));
    int writes = storeWrites();
    tap(kRiceJar);
    // One tap trades a bowl for rice and marks the jar, so pro_103 drops to 1, pro_104 becomes 1
    // and l2is_da_mi is set, all in a single store write.
    EXPECT_EQ(storeWrites() - writes, 1) << "bowl, rice and the jar's mark in one write";
    EXPECT_EQ(savedInt("pro_103"), 1);
    EXPECT_EQ(savedInt("pro_104"), 1);
    EXPECT_TRUE(savedBool("l2is_da_mi"));

    // The second bowl stays in the bag, selected.
    ASSERT_TRUE(slot(slotOf(103))->isSelected());
    // The jar fills only once: a second tap with the remaining bowl selected writes nothing and
    // changes no count.
    writes = storeWrites();
    tap(kRiceJar);
    EXPECT_EQ(storeWrites(), writes);
    EXPECT_EQ(savedInt("pro_103"), 1);
    EXPECT_EQ(savedInt("pro_104"), 1);
    EXPECT_TRUE(slot(slotOf(103))->isSelected());
}

TEST_F(SecondRoomTest, TheBackButtonReturnsToTheFirstRoomWithoutAnAdvert) {
    launchWith(kitchen());
    const int adverts = advertsShown();
    tap(kBackButton);
    // Gives the room change time to finish before the running room is read.
    seconds(0.7f);
    EXPECT_NE(roomAs<Play_Level_1>(), nullptr);
    EXPECT_EQ(advertsShown(), adverts);
}

TEST_F(SecondRoomTest, TheKitchenAsThePlayerSeesIt) {
    seedSavedBool("l2zhenglong_status", true);
    launchWith(kitchen());
    tap(kCalendar);
    seconds(0.5f);
    // A screenshot is written only when EMBER_TEST_SHOTS names a folder.
    if (const char* dir = std::getenv("EMBER_TEST_SHOTS")) writeShot(std::string(dir) + "/kitchen.png");
    // The open calendar's page is light paper.
    const uint32_t page = pixel(ember::Vec2(648, 300));
    // Only the lowest byte of the pixel value is checked against 180; the whole value is printed
    // in hex on failure.
    EXPECT_GT(page & 0xff, 180u) << std::hex << page;
}

} // namespace
} // namespace gametest
