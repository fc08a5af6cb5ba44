/*
 * The kitchen: a steamer that opens to show five buns, a calendar whose small picture opens a
 * large one, items to pick up, and a hidden spot where a bowl becomes rice. The calendar page is
 * saved under kCalendarKey and read by the first room, whose nameplate works only on the festival
 * page; it only turns forward and is checked against the page pictures when loaded. The steamer
 * and the rice spot each keep a saved flag, so what they show or allow survives leaving the room.
 * Touch began opens and closes things and records where a swipe starts; touch ended turns the page
 * and makes the rice.
 */
#include "game/Play_Level_2.h"

#include "game/DaoJu_Pick.h"
#include "game/GameUtils.h"
#include "game/Play_Level_1.h"
#include "game/PropLayer.h"
#include "game/RoomScenery.h"
#include "game/SavedKeys.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/sprites/Sprite.h"

#include <cmath>
#include <new>
#include <string>

namespace {

const char* const kSteamerKey = "l2zhenglong_status";
const char* const kRiceKey = "l2is_da_mi";
// The page number indexes both lists, which have three pictures each.
const char* const kSmallPages[] = {"2/rilidt1.png", "2/rilidt2.png", "2/rilidt3.png"};
const char* const kBigPages[] = {"2/rl13.png", "2/rl14.png", "2/rl15.png"};
constexpr int kBowlId = 103;
constexpr int kRiceId = 104;
constexpr int kKitchenThingsZ = 20;
// Items to pick up keep the half size they are made with.
constexpr float kPickScale = 0.5f;
// A swipe must travel further than this, sideways.
constexpr float kSwipePoints = 10.0f;

} // namespace

Play_Level_2* Play_Level_2::create() {
    return ember::initAndAutorelease(new (std::nothrow) Play_Level_2(), &Play_Level_2::init);
}

Play_Level_2::~Play_Level_2() = default;

bool Play_Level_2::init() {
    if (!Layer::init()) return false;
    calendarPage = loadInt(kCalendarKey);
    // A damaged store must not pick a picture that does not exist.
    if (calendarPage < 0 || calendarPage > kLastPage) {
        ember::log("kitchen: saved calendar page %d is out of range; taken as 0", calendarPage);
        calendarPage = 0;
    }

    background = addBackground(this, "2/cj3.png");
    noticeCopy = addScenery(this, "1/gaoshidt.png", -273.15f, 247, 0.5f, 0);
    steamer = addScenery(this, "2/zhenglongdt.png", -340, 131.98f, 0.5f, kKitchenThingsZ);
    if (!background || !noticeCopy || !steamer) return false;
    noticeCopy->setVisible(false);

    const float bunX[] = {-327.78f, -311.24f, -300.466f, -294, -316.28f};
    const float bunY[] = {123.36f, 123.36f, 136.29f, 127.96f, 136.29f};
    for (int i = 0; i < 5; ++i) {
        // The five buns share prop id 101 and are told apart by their keys l2mantou0 to l2mantou4.
        bunPicks[i] = addPick(this, "2/mantdt" + std::to_string(i + 1) + ".png", 101,
                              "l2mantou" + std::to_string(i), bunX[i], bunY[i], kPickScale, kKitchenThingsZ);
        if (!bunPicks[i]) return false;
    }
    const bool steamerOpen = loadBool(kSteamerKey);
    steamer->setVisible(steamerOpen);
    // A closed steamer is a hidden sprite; its bounding box still takes the touch that opens it.
    if (!steamerOpen) {
        for (DaoJu_Pick* bun : bunPicks)
            bun->setVisible(false);
    }

    shaoziPicture = addScenery(this, "2/shaozidt.png", -140, 131.98f, 0.5f, kKitchenThingsZ);
    machetePick =
        addPick(this, "2/chaidaodt.png", 100, "l2chaidao", 112.134f, 101.79f, kPickScale, kKitchenThingsZ);
    mousePick = addPick(this, "2/laoshudt.png", 102, "l2mouse", 41.69f, 229, kPickScale, kKitchenThingsZ);
    bowlPicks[0] =
        addPick(this, "2/wandt2.png", kBowlId, "l2wan0", -260.93f, 111.85f, kPickScale, kKitchenThingsZ);
    bowlPicks[1] = addPick(this, "2/wandt1.png", kBowlId, "l2wan1", -210, 159, kPickScale, kKitchenThingsZ);
    bowlPicks[2] = addPick(this, "2/wandt1.png", kBowlId, "l2wan2", 251, 101, kPickScale, kKitchenThingsZ);
    compassPick =
        addPick(this, "2/luopandt.png", 105, "l2luopan", -306.93f, 344.75f, kPickScale, kKitchenThingsZ);
    // A hidden copy of the compass picture, at 1.3 scale, serves as the area where the bowl is
    // used.
    riceSpot = addScenery(this, "2/luopandt.png", -90.57f, 165, 1.3f, kKitchenThingsZ);
    nameplatePick = addPick(this, "1/mingpaidt.png", 2, "l2mingpai", -355, 220, kPickScale, kKitchenThingsZ);
    smallCalendar = addScenery(this, kSmallPages[calendarPage], 168, 344, 0.5f, kKitchenThingsZ);
    // Both calendar pictures share one position; the large one is twice the size and hidden until
    // the small one is touched.
    bigCalendar = addScenery(this, kBigPages[calendarPage], 168, 344, 2, kKitchenThingsZ);
    lampSprite = addScenery(this, "2/youdengmdt.png", 5.75f, 230, 0.5f, kKitchenThingsZ);
    if (!shaoziPicture || !machetePick || !mousePick || !bowlPicks[0] || !bowlPicks[1] || !bowlPicks[2] ||
        !compassPick || !riceSpot || !nameplatePick || !smallCalendar || !bigCalendar || !lampSprite)
        return false;
    compassPick->setEnabled(false);
    riceSpot->setOpacity(100);
    riceSpot->setVisible(false);
    nameplatePick->setOpacity(150);
    bigCalendar->setVisible(false);

    if (!addBackButton(this, [this](ember::Ref* sender) { onBackClicked(sender); })) return false;
    addTouch();
    return true;
}

bool Play_Level_2::isCalendarOpen() const {
    return bigCalendar->isVisible();
}

void Play_Level_2::onBackClicked(ember::Ref*) {
    changeRoom([] { return Play_Level_1::create(); }, false);
}

void Play_Level_2::addTouch() {
    listenToRoomTouches(
        this, false, [this](ember::Touch* touch, ember::Event* event) { return onTouchBegan(touch, event); },
        [this](ember::Touch* touch, ember::Event* event) { onTouchEnded(touch, event); });
}

// Saved open, so later visits build the steamer open.
void Play_Level_2::openSteamer() {
    steamer->setVisible(true);
    saveBool(kSteamerKey, true);
    // A bun already taken stays in the bag, not in the steamer as well.
    for (DaoJu_Pick* bun : bunPicks)
        bun->setVisible(!loadBool(bun->getKey().c_str()));
}

bool Play_Level_2::onTouchBegan(ember::Touch* touch, ember::Event*) {
    if (L1_ShuZhi::coversTouch(touch->getLocation())) return false;
    const ember::Vec2 at = convertToNodeSpace(touch->getLocation());
    playSound("sound/click.mp3");
    // Zero marks "no swipe"; a start is recorded only when the large calendar was already open, so
    // the touch that opens it cannot also turn a page.
    swipeStart = ember::Vec2::ZERO;
    if (!steamer->isVisible() && steamer->getBoundingBox().containsPoint(at)) openSteamer();

    if (smallCalendar->isVisible()) {
        if (smallCalendar->getBoundingBox().containsPoint(at)) {
            bigCalendar->setVisible(true);
            smallCalendar->setVisible(false);
        }
    } else if (bigCalendar->isVisible()) {
        swipeStart = at;
        // A touch outside the large calendar closes it and refreshes the small picture to the page
        // reached while it was open.
        if (!bigCalendar->getBoundingBox().containsPoint(at)) {
            bigCalendar->setVisible(false);
            smallCalendar->setVisible(true);
            smallCalendar->setTexture(kSmallPages[calendarPage]);
        }
    }
    return true;
}

void Play_Level_2::turnPage() {
    // Forward only, and each step is saved: 0, then 1, then 2, after which swipes do nothing.
    if (calendarPage >= kLastPage) return;
    ++calendarPage;
    bigCalendar->setTexture(kBigPages[calendarPage]);
    saveInt(kCalendarKey, calendarPage);
}

void Play_Level_2::onTouchEnded(ember::Touch* touch, ember::Event*) {
    const ember::Vec2 at = convertToNodeSpace(touch->getLocation());
    // Either direction turns forward. Example: a start at x 100 and an end at 115 travel 15 > 10
    // points, so the page turns.
    if (bigCalendar->isVisible() && swipeStart.x != 0 && std::fabs(at.x - swipeStart.x) > kSwipePoints)
        turnPage();

    // The saved flag allows only one bowl to become rice; the touch has to end on the hidden spot.
    if (!loadBool(kRiceKey) && riceSpot->getBoundingBox().containsPoint(at)) {
        // The bowl, the rice and the jar's mark in one save.
        SaveBatch batch;
        // Without a bowl selected nothing is saved and the rice spot stays usable.
        if (!useSelectedProp(kBowlId)) return;
        // The rice goes to the bag from the spot's position.
        if (PropLayer* bag = PropLayer::getBag()) bag->addProp(riceSpot->getPosition(), kRiceId, true);
        saveBool(kRiceKey, true);
    }
}
