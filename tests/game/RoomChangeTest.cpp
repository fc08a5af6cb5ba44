/*
 * Tests moving from one room to the next through an exit. Each test builds a RoomPlan, usually
 * with hallWithDoor, launches it through the GameTest fixture, and drives it with taps, presses,
 * releases and frame or time steps. It then checks the current room, where the bag is, its slots,
 * TestRoom::made and the adverts shown. The cases cover: the caches and looping effect the old
 * room leaves behind, an item still flying to the bag, exits with adverts, two exits hit by one
 * touch, the hall's timers, a next room that cannot be made, and an advert swallowing the tap that
 * closes it.
 */
#include "tests/game/GameFixture.h"

#include "game/InterstitialObj.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/ServiceGlue.h"

#include "ember/audio/SimpleAudioEngine.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/AnimationCache.h"
#include "ember/graphics/sprites/AnimationFrame.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/TextureCache.h"

#include <AL/al.h>

#include <cstdlib>

namespace gametest {
namespace {

const ember::Rect kHallDoor(300, 220, 140, 80);
// The centre of kHallDoor: 300 + 140/2 = 370 and 220 + 80/2 = 260, so a touch here lands inside
// the exit's rectangle.
const ember::Vec2 kAtHallDoor(370, 260);
const ember::Vec2 kHallMachete(592, 102);

// One pick (prop id 100, saved under "l2chaidao") at kHallMachete, and one exit over kHallDoor.
// `advert` and `changes` go straight into that exit; the two-exit test passes changes = 2.
RoomPlan hallWithDoor(bool advert, int changes = 1) {
    RoomPlan plan;
    plan.picks = {{"2/chaidaodt.png", 100, "l2chaidao", kHallMachete}};
    plan.exits = {{kHallDoor, advert, changes}};
    return plan;
}

bool isPlaying(unsigned int source) {
    // state starts at 0, so the result is false unless the query writes AL_PLAYING.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

class RoomChangeTest : public GameTest {};

TEST_F(RoomChangeTest, AnExitMovesTheBagIntoTheNextRoomAndLeavesTheOldOneBehind) {
    launch(hallWithDoor(false));
    tap(kHallMachete);
    Base_Level* hall = room();
    ASSERT_NE(hall, nullptr);
    // Held so the hall outlives its removal and can still be asked isLeaving and getChildByTag
    // after the change; released before the fade checks.
    hall->retain();
    EXPECT_EQ(bag()->getParent(), hall);

    // What the old room leaves in the caches, and an effect still playing.
    ember::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("L3.plist");
    ASSERT_NE(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("mendat.png"), nullptr);
    ember::AnimationCache::getInstance()->addAnimation(
        ember::Animation::create(ember::Vector<ember::AnimationFrame*>(), 0.1f), "door");
    ember::TextureCache* textures = ember::Director::getInstance()->getTextureCache();
    ASSERT_NE(textures->addImage("4/cj2.png"), nullptr);
    const unsigned int fire =
        EmberAudio::SimpleAudioEngine::getInstance()->playEffect("sound/fire.wav", true);
    EXPECT_TRUE(isPlaying(fire));
    // A snapshot, so the check after the exit counts exactly one new room however many earlier
    // tests made.
    const int made = TestRoom::made;

    // Press and release fall on separate frames; the room change shows up only after the release's
    // frame.
    press(kAtHallDoor);
    frames(1);
    release(kAtHallDoor);
    frames(1); // the exit, then the next room's first frame
    EXPECT_TRUE(hall->isLeaving());
    EXPECT_EQ(TestRoom::made, made + 1);
    ASSERT_NE(room(), nullptr);
    EXPECT_EQ(room()->getName(), "kitchen");
    EXPECT_EQ(bag()->getParent(), room());
    EXPECT_EQ(bag()->getTag(), PropLayer::kRoomTag);
    EXPECT_EQ(bag()->getLocalZOrder(), PropLayer::kRoomZOrder);
    EXPECT_EQ(hall->getChildByTag(PropLayer::kRoomTag), nullptr);
    EXPECT_EQ(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("mendat.png"), nullptr);
    EXPECT_EQ(ember::AnimationCache::getInstance()->getAnimation("door"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("4/cj2.png"), nullptr) << "a texture nothing uses is dropped";
    EXPECT_NE(textures->getTextureForKey("UI/normal.png"), nullptr) << "the bag's frames stay";
    EXPECT_FALSE(isPlaying(fire));
    EXPECT_EQ(advertsShown(), 0) << "this exit has no advert";
    hall->release();
    // Right after the change the director still runs the transition scene; the next room's scene
    // runs once the 0.6 seconds of fade have passed.
    EXPECT_NE(ember::Director::getInstance()->getRunningScene(), room()->getParent())
        << "the cross-fade runs";
    seconds(0.6f);
    EXPECT_EQ(ember::Director::getInstance()->getRunningScene(), room()->getParent())
        << "the next room, faded in";

    // The bag carries its item into the next room and answers touches there.
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(slot(0)->getPropId(), 100);
    tap(slotCentre(0));
    EXPECT_TRUE(slot(0)->isSelected());
}

TEST_F(RoomChangeTest, AnItemStillFlyingInLandsInTheNextRoom) {
    RoomPlan plan = hallWithDoor(false);
    // Both buns share prop id 101: the first tap puts one in slot 0, and the second is still
    // flying into the bag when the door is tapped.
    plan.picks.push_back({"2/mantdt1.png", 101, "l2mantou0", ember::Vec2(150, 120)});
    plan.picks.push_back({"2/mantdt2.png", 101, "l2mantou1", ember::Vec2(250, 120)});
    launch(plan);
    tap(ember::Vec2(150, 120));
    press(ember::Vec2(250, 120));
    frames(1);
    release(ember::Vec2(250, 120));
    frames(1);
    auto flying = [this] {
        int count = 0;
        for (ember::Node* child : bag()->getChildren()) {
            Prop* prop = dynamic_cast<Prop*>(child);
            // Props in the bag other than slot 0 are ones not yet landed.
            count += prop && prop != slot(0) ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(flying(), 1);
    tap(kAtHallDoor);
    EXPECT_EQ(room()->getName(), "kitchen");
    seconds(0.6f);
    EXPECT_EQ(flying(), 0) << "the bag left with its actions, not without them";
    // Both buns end up stacked in the one slot, so its count is 2 and it sits back at its centre.
    EXPECT_EQ(slot(0)->getCount(), 2);
    EXPECT_EQ(slot(0)->getPosition(), slotCentre(0));
}

TEST_F(RoomChangeTest, AnExitWithAnAdvertShowsItOverTheNextRoom) {
    launch(hallWithDoor(true));
    const int shown = advertsShown();
    tap(kAtHallDoor);
    EXPECT_EQ(advertsShown(), shown + 1);
    EXPECT_TRUE(advertOnScreen());
    EXPECT_EQ(room()->getName(), "kitchen");
}

TEST_F(RoomChangeTest, TwoExitsOnOneTouchMakeOneRoomChangeAndOneAdvert) {
    launch(hallWithDoor(true, 2));
    const int made = TestRoom::made;
    const int shown = advertsShown();
    tap(kAtHallDoor);
    // Extra frames give any second exit from the same touch time to make a second room or advert;
    // the counts must still rise by one.
    frames(5);
    EXPECT_EQ(TestRoom::made, made + 1);
    EXPECT_EQ(advertsShown(), shown + 1);
    EXPECT_EQ(room()->getName(), "kitchen");
    EXPECT_EQ(bag()->getParent(), room());
}

TEST_F(RoomChangeTest, ALeavingRoomDropsItsTimers) {
    RoomPlan plan = hallWithDoor(false);
    plan.timedExitSeconds = 30.0f;
    launch(plan);
    TestRoom* hall = testRoom();
    ASSERT_NE(hall, nullptr);
    ember::Scheduler* scheduler = ember::Director::getInstance()->getScheduler();
    // The hall's onTimedExit is scheduled at launch because timedExitSeconds is set.
    const ember::SEL_SCHEDULE timer = static_cast<ember::SEL_SCHEDULE>(&TestRoom::onTimedExit);
    EXPECT_TRUE(scheduler->isScheduled(timer, hall));
    press(kAtHallDoor);
    frames(1);
    // Retained between press and release so the hall survives the change and its scheduler entries
    // can be checked.
    hall->retain();
    release(kAtHallDoor);
    frames(1);
    EXPECT_FALSE(scheduler->isScheduled(timer, hall));
    EXPECT_FALSE(hall->changeRoom([] { return TestRoom::create(RoomPlan()); }, true))
        << "a room that has begun leaving takes no second exit";
    hall->release();
}

TEST_F(RoomChangeTest, ANextRoomThatCannotBeMadeLeavesThePlayerWhereHeWas) {
    launch(hallWithDoor(false));
    Base_Level* hall = room();
    // A factory that yields nullptr makes changeRoom refuse; the hall stays, not leaving, and
    // still holds the bag.
    EXPECT_FALSE(hall->changeRoom([] { return nullptr; }, false));
    EXPECT_FALSE(hall->isLeaving());
    EXPECT_EQ(bag()->getParent(), hall);
    frames(2);
    EXPECT_EQ(room(), hall);
    tap(kAtHallDoor);
    EXPECT_EQ(room()->getName(), "kitchen");
}

TEST_F(RoomChangeTest, TheAdvertCoversTheGameUntilATapClosesIt) {
    launch(hallWithDoor(false));
    tap(kHallMachete);
    seconds(0.5f);
    // The centre of the 960x540 design size.
    const ember::Vec2 centre(480, 270);
    const uint32_t roomColour = pixel(centre);

    showInterstitialAd();
    frames(1);
    EXPECT_TRUE(advertOnScreen());
    EXPECT_EQ(pixel(centre), 0xECE8D6u) << std::hex << pixel(centre) << ": the advert's panel";
    EXPECT_NE(pixel(ember::Vec2(20, 20)), roomColour);
    // A screenshot is written only when EMBER_TEST_SHOTS names a folder.
    if (const char* shots = std::getenv("EMBER_TEST_SHOTS")) writeShot(std::string(shots) + "/advert.png");

    // While it shows, the game gets no touch; the tap that closes it is
    // its own.
    const int seen = testRoom()->touchesSeen();
    // This tap only closes the advert: the room's touch count and the slot's selection stay as
    // they were.
    tap(slotCentre(0));
    EXPECT_FALSE(advertOnScreen());
    EXPECT_EQ(testRoom()->touchesSeen(), seen);
    EXPECT_FALSE(slot(0)->isSelected());
    frames(1);
    EXPECT_EQ(pixel(centre), roomColour);

    // The game plays on, and the next advert shows again.
    tap(slotCentre(0));
    EXPECT_EQ(testRoom()->touchesSeen(), seen + 1);
    EXPECT_TRUE(slot(0)->isSelected());
    showInterstitialAd();
    EXPECT_TRUE(advertOnScreen());
}

} // namespace
} // namespace gametest
