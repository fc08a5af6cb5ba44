/*
 * The first room and the branch close-up that opens over any room. The room is built from the
 * shared helpers (addPick, addScenery, placeInRoom), with hidden sprites used as touch areas and
 * markers, and restores its fires from the saved flag before listening to touches. Touch began
 * handles the barrier and the door; touch ended places the nameplate once the saved calendar shows
 * the festival, which lights the fires and hides the barrier. The close-up is a child of the bag;
 * both rooms ask it through coversTouch whether a touch is its own, and it cuts the branch into a
 * sword and leaves when the machete is selected.
 */
#include "game/Play_Level_1.h"

#include "game/DaoJu.h"
#include "game/DaoJu_Pick.h"
#include "game/GameUtils.h"
#include "game/L3.h"
#include "game/L3_cj.h"
#include "game/MainScene.h"
#include "game/Play_Level_2.h"
#include "game/PropLayer.h"
#include "game/RoomScenery.h"
#include "game/SavedKeys.h"

#include "ember/animation/ParticleFire.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/sprites/Sprite.h"

#include <new>

namespace {

const char* const kFireKey = "l1_have_fire";
constexpr int kFestivalPage = 2;
constexpr int kNameplateId = 2;
constexpr int kSwordId = 4;
constexpr int kSceneryZ = 11;
// Fires are tagged so that a restored room and a lit one can be told apart
// from any other child.
constexpr int kFireTag = 4104;

} // namespace

// ---- First room ----

Play_Level_1* Play_Level_1::create() {
    return ember::initAndAutorelease(new (std::nothrow) Play_Level_1(), &Play_Level_1::init);
}

Play_Level_1::~Play_Level_1() = default;

bool Play_Level_1::init() {
    if (!Layer::init()) return false;
    // Each time this room is built, the bag is handed the way to build the branch close-up.
    PropLayer::setBranchCloseUpFactory([] { return L1_ShuZhi::create(); });

    background = addBackground(this, "1/changjin.png");
    if (!background) return false;

    // Placed from the centre like the rest of the room, where the kitchen's
    // copy of the board stands too (not a screen's width to the left).
    noticeBoard = DaoJu::create("1/gaoshidt.png", "1/gaoshidat.png");
    if (!noticeBoard) return false;
    placeInRoom(this, noticeBoard, -273.15f, 247, 0);

    // All three talismans share prop id 1 and are told apart by their saved keys.
    const struct {
        const char* image;
        const char* key;
        float x, y;
    } talismans[] = {{"1/fuzhidtz.png", "l1fu0", 363, 216},
                     {"1/fuzhidty1.png", "l1fu1", 281, 197},
                     {"1/fuzhidty2.png", "l1fu2", -386, 245}};
    for (int i = 0; i < 3; ++i) {
        talismanPicks[i] = addPick(this, talismans[i].image, 1, talismans[i].key, talismans[i].x,
                                   talismans[i].y, 0.5f, kSceneryZ);
        if (!talismanPicks[i]) return false;
    }

    barrier = addScenery(this, "1/jiejiedt.png", 167, 271, 0.5f, kSceneryZ);
    ropePick = addPick(this, "1/hongshengdt.png", 6, "l1shengzi", -127.231f, 203.868f, 0.5f, 0);
    flowerPick = addPick(this, "1/huadt.png", 7, "l1flower", -328.5f, 117, 0.5f, 0);
    if (!barrier || !ropePick || !flowerPick) return false;
    // Nothing in this file enables these two picks again.
    ropePick->setEnabled(false);
    flowerPick->setEnabled(false);

    const float decorX[] = {-263, -248, 35.22f};
    const float decorY[] = {78, 132, 162};
    for (int i = 0; i < 3; ++i) {
        decorSprites[i] = addScenery(this, "1/jidt.png", decorX[i], decorY[i], 0.5f, kSceneryZ);
        if (!decorSprites[i]) return false;
    }

    // The five coins share prop id 8, with keys l1tongqian0 to l1tongqian4, and start hidden.
    const float coinX[] = {-319, -236, 160, -14, -272};
    const float coinY[] = {183, 192, 167, 143, 104};
    for (int i = 0; i < 5; ++i) {
        const std::string key = "l1tongqian" + std::to_string(i);
        coinPicks[i] = addPick(this, "3/xiaoqiandt.png", 8, key.c_str(), coinX[i], coinY[i], 0.3f, kSceneryZ);
        if (!coinPicks[i]) return false;
        coinPicks[i]->setVisible(false);
    }

    // These four reuse the nameplate image as hidden areas: the niche and the door are tested by
    // bounding box, which still works while hidden, and the fire markers only lend their positions
    // to the fires.
    nameplateSpot = addScenery(this, "1/mingpaidt.png", -351.502f, 277.906f, 0.5f, kSceneryZ);
    doorArea = addScenery(this, "1/mingpaidt.png", -43.13f, 263, 1, kSceneryZ);
    fireMarkers[0] = addScenery(this, "1/mingpaidt.png", -362, 350, 0.5f, kSceneryZ);
    fireMarkers[1] = addScenery(this, "1/mingpaidt.png", 47.44f, 338, 0.5f, kSceneryZ);
    if (!nameplateSpot || !doorArea || !fireMarkers[0] || !fireMarkers[1]) return false;
    nameplateSpot->setVisible(false);
    // At 5 by 2 scale the door area covers a wide part of the wall.
    doorArea->setScaleX(5);
    doorArea->setScaleY(2);
    doorArea->setOpacity(100);
    doorArea->setVisible(false);
    fireMarkers[0]->setVisible(false);
    fireMarkers[1]->setVisible(false);

    branchPick =
        addPick(this, "1/shuzhidt.png", PropLayer::kBranchId, "l1shuzhi", -194.8f, 412.3f, 0.5f, kSceneryZ);
    if (!branchPick) return false;
    if (!addBackButton(this, [this](ember::Ref* sender) { onBackClicked(sender); })) return false;

    // Needs the niche, the barrier and the fire markers already built; it runs before the touch
    // listener exists.
    restoreFire();
    addTouch();
    return true;
}

// A fire that fails to create is skipped, so fewer than two can exist; each is tagged so that
// fireCount can find it.
void Play_Level_1::makeFires() {
    const float scales[] = {0.6f, 0.4f};
    for (int i = 0; i < 2; ++i) {
        ember::ParticleFire* fire = ember::ParticleFire::create();
        if (!fire) continue;
        fire->setPosition(fireMarkers[i]->getPosition());
        fire->setScale(scales[i]);
        addChild(fire, 0, kFireTag);
    }
}

int Play_Level_1::fireCount() const {
    int count = 0;
    for (ember::Node* child : getChildren())
        count += child->getTag() == kFireTag ? 1 : 0;
    return count;
}

void Play_Level_1::restoreFire() {
    // The saved flag outlives the room, so every later visit rebuilds the fires, shows the
    // nameplate and drops the barrier.
    if (!loadBool(kFireKey)) return;
    makeFires();
    nameplateSpot->setVisible(true);
    barrier->setVisible(false);
}

void Play_Level_1::lightFire() {
    // The guard keeps the sound, the save and the fires to one lighting per saved game, even if
    // the nameplate is placed again.
    if (loadBool(kFireKey)) return;
    playSound("sound/fire.wav");
    saveBool(kFireKey, true);
    makeFires();
}

void Play_Level_1::onBackClicked(ember::Ref*) {
    changeRoom([] { return MainScene::create(); }, false);
}

void Play_Level_1::goToLevel2() {
    changeRoom([] { return Play_Level_2::create(); }, true);
}

void Play_Level_1::goToLevel3() {
    // kLeavesBurntKey is a saved flag, so which scene the barrier leads to depends on earlier
    // play, not on this visit.
    const bool leavesBurnt = loadBool(kLeavesBurntKey);
    if (leavesBurnt)
        changeRoom([] { return L3::create(); }, true);
    else
        changeRoom([] { return L3_cj::create(); }, true);
}

void Play_Level_1::addTouch() {
    listenToRoomTouches(
        this, false, [this](ember::Touch* touch, ember::Event* event) { return onTouchBegan(touch, event); },
        [this](ember::Touch* touch, ember::Event* event) { onTouchEnded(touch, event); });
}

bool Play_Level_1::onTouchBegan(ember::Touch* touch, ember::Event*) {
    // A touch on an open branch close-up is declined here, so the door under the close-up does not
    // take it.
    if (L1_ShuZhi::coversTouch(touch->getLocation())) return false;
    const ember::Vec2 at = convertToNodeSpace(touch->getLocation());
    // The click plays for every touch the room takes, even one that hits nothing.
    playSound("sound/click.mp3");
    // With no return after the barrier, a point inside both the barrier and the door area also
    // reaches the door test.
    if (barrier->getBoundingBox().containsPoint(at)) {
        if (barrier->isVisible())
            showMessage(kBarrierHint);
        else
            goToLevel3();
    }
    if (doorArea->getBoundingBox().containsPoint(at)) {
        goToLevel2();
        // Declined because the room is being left; touch ended has nothing to do.
        return false;
    }
    return true;
}

void Play_Level_1::onTouchEnded(ember::Touch* touch, ember::Event*) {
    // Only the first placing in this visit, and only while the saved calendar page is 2, the
    // festival page that the kitchen turns to.
    if (fireLitHere != 0 || loadInt(kCalendarKey) != kFestivalPage) return;
    if (!nameplateSpot->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation()))) return;
    // The nameplate leaves the bag and the fire is lit in one save.
    SaveBatch batch;
    // Without the nameplate selected in the bag nothing changes and the batch ends with no saves.
    if (!useSelectedProp(kNameplateId)) return;
    nameplateSpot->setVisible(true);
    // Set before lightFire so a later touch in this visit stops at the first test.
    fireLitHere = 1;
    lightFire();
    barrier->setVisible(false);
}

// ---- Branch close-up ----

L1_ShuZhi* L1_ShuZhi::create() {
    return ember::initAndAutorelease(new (std::nothrow) L1_ShuZhi(), &L1_ShuZhi::init);
}

L1_ShuZhi::~L1_ShuZhi() = default;

bool L1_ShuZhi::init() {
    if (!Layer::init()) return false;
    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();

    // The same picture twice: a hidden copy at double size marks the area whose touches the
    // close-up keeps, and the shown one is the branch itself.
    hitArea = ember::Sprite::create("1/shuzhidat.png");
    branchPicture = ember::Sprite::create("1/shuzhidat.png");
    if (!hitArea || !branchPicture) return false;
    hitArea->setPosition(visible.width / 2, visible.height / 2);
    hitArea->setRotation(-48);
    hitArea->setScale(2);
    hitArea->setVisible(false);
    addChild(hitArea, 0);
    branchPicture->setRotation(-48);
    placeInRoom(this, branchPicture, 0, visible.height / 2, 0);

    // The sword and leaves picks stay hidden; only the sword's position is used, as the point from
    // which both new props go to the bag.
    swordPick = DaoJu_Pick::create("1/jiandat.png", kSwordId, "l1taomujian");
    leavesPick = DaoJu_Pick::create("1/kuyedat.png", PropLayer::kLeavesId, "l1kuye");
    if (!swordPick || !leavesPick) return false;
    placeInRoom(this, swordPick, -56, 385, 0);
    swordPick->setVisible(false);
    placeInRoom(this, leavesPick, 52, 375, 20);
    leavesPick->setVisible(false);

    // Nothing in this file shows this picture.
    hiddenPicture = addScenery(this, "1/muxuedt.png", -2.87f, 265, 1, 20);
    if (!hiddenPicture) return false;
    hiddenPicture->setVisible(false);

    addTouch();
    return true;
}

bool L1_ShuZhi::coversTouch(const ember::Vec2& scenePoint) {
    PropLayer* bag = PropLayer::getBag();
    if (!bag) return false;
    // The cast gives null when the child under the close-up tag is some other layer, such as
    // another close-up.
    auto* closeUp = dynamic_cast<L1_ShuZhi*>(bag->getChildByTag(PropLayer::kCloseUpTag));
    if (!closeUp) return false;
    // The scene point is turned into the close-up's own space, where the hit area's bounding box
    // lies.
    return closeUp->hitArea->getBoundingBox().containsPoint(closeUp->convertToNodeSpace(scenePoint));
}

void L1_ShuZhi::addTouch() {
    listenToRoomTouches(
        this, false, [](ember::Touch*, ember::Event*) { return true; },
        [this](ember::Touch* touch, ember::Event* event) { onTouchEnded(touch, event); });
}

void L1_ShuZhi::onTouchEnded(ember::Touch* touch, ember::Event*) {
    const ember::Vec2 at = convertToNodeSpace(touch->getLocation());
    const bool macheteSelected = hasSelectedProp(PropLayer::kMacheteId);
    if (!hitArea->getBoundingBox().containsPoint(at)) {
        // With the machete selected the close-up stays, so that the player
        // can pick the machete in the bag while it shows.
        if (!macheteSelected) close();
        return;
    }
    // Inside the area but off the branch, or once the branch is cut, the close-up stays open.
    if (!branchPicture->isVisible() || !branchPicture->getBoundingBox().containsPoint(at)) return;
    if (macheteSelected) {
        if (PropLayer* bag = PropLayer::getBag()) {
            // The branch goes and the sword and leaves come in one save.
            SaveBatch batch;
            // Both new props start from the sword's place in the close-up.
            bag->useProp(PropLayer::kBranchId);
            bag->addProp(swordPick->getPosition(), kSwordId, true);
            bag->addProp(swordPick->getPosition(), PropLayer::kLeavesId, true);
        }
        branchPicture->setVisible(false);
    }
    // Reached for any touch on the branch, cut or not, so the close-up always shuts after it.
    close();
}

void L1_ShuZhi::close() {
    // Removed from inside its own listener: kept alive until the frame ends.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}
