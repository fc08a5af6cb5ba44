/*
 * Builds and runs the third room. init loads the room's sprite sheet, places the pickable items,
 * five ghosts, the hidden coin spot and the door close-up, then routes touch ends to onTouchEnded.
 * A touch end first offers the selected bun to a touched ghost. It then shows the close-up once
 * every ghost is hidden and the coin spot is touched, and finally either opens the door with the
 * machete or hides the close-up. openDoor plays the door frames before leaving for the fourth room
 * with an advert.
 */
#include "game/L3.h"

#include "game/DaoJu_Pick.h"
#include "game/GameUtils.h"
#include "game/L4.h"
#include "game/Play_Level_1.h"
#include "game/PropLayer.h"
#include "game/RoomScenery.h"
#include "game/SavedKeys.h"
#include "game/Sprite_YouHun.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/Animate.h"
#include "ember/animation/CallFunc.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"

#include <new>
#include <string>

namespace {
constexpr int kBunId = 101;
constexpr int kThingsZ = 11;

} // namespace

L3* L3::create() {
    return ember::initAndAutorelease(new (std::nothrow) L3(), &L3::init);
}

L3::~L3() = default;

bool L3::init() {
    if (!Layer::init()) return false;
    // The sheet must be in the frame cache before openDoor looks the door frames up by name.
    ember::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("L3.plist");

    background = addBackground(this, "3/cj1.png");
    herbPick = addPick(this, "3/weilinxiandt.png", 201, "l3weilingxian", 308, 96, 0.5f, 111);
    insectPick = addPick(this, "3/jiuxiangchongdt.png", 200, "l3jiuxiangchong", -242, 121, 0.5f, kThingsZ);
    if (!background || !herbPick || !insectPick) return false;
    // The herb and the bud start disabled: pick ignores them until they are enabled.
    herbPick->setEnabled(false);

    const float coinX[] = {127, -287.2f, 198.8f};
    const float coinY[] = {103, 131.85f, 98.16f};
    for (int i = 0; i < 3; ++i) {
        // Each coin has its own saved key, l3tongqian0 to l3tongqian2, so each is taken and
        // remembered on its own.
        coinPicks[i] = addPick(this, "3/xiaoqiandt.png", 8, "l3tongqian" + std::to_string(i), coinX[i],
                               coinY[i], 0.3f, kThingsZ);
        if (!coinPicks[i]) return false;
    }
    talismanPick = addPick(this, "1/fuzhidtz.png", 1, "l3fu0", 363, 216, 0.5f, kThingsZ);
    budPick = addPick(this, "3/huaguduodt.png", 202, "l3yeyoulan", -341, 116, 0.5f, kThingsZ);
    if (!talismanPick || !budPick) return false;
    budPick->setEnabled(false);

    const float ghostX[] = {-44, -291, 125, -147, 19};
    const float ghostY[] = {395, 380, 312, 274, 175};
    for (int i = 0; i < kGhostCount; ++i) {
        // Pictures count from 1 and keys from 0: ghost 0 uses 3/youhundt1.png with key l3youhun0.
        ghosts[i] = Sprite_YouHun::create("3/youhundt" + std::to_string(i + 1) + ".png",
                                          "l3youhun" + std::to_string(i));
        if (!ghosts[i]) return false;
        ghosts[i]->setScale(1);
        placeInRoom(this, ghosts[i], ghostX[i], ghostY[i], kThingsZ);
    }

    coinSpot = addScenery(this, "3/tongqiandt.png", -30, 155, 1, kThingsZ);
    doorCloseUp = ember::Sprite::create("3/mendat.png");
    if (!coinSpot || !doorCloseUp) return false;
    // The coin spot stays invisible, but onTouchEnded tests its bounding box without checking
    // visibility, so it still works as a target.
    coinSpot->setVisible(false);
    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
    // The close-up sits at the screen's centre on z-order 20, above the room's things at 11, and
    // only onTouchEnded shows it.
    doorCloseUp->setPosition(visible.width / 2, visible.height / 2);
    doorCloseUp->setVisible(false);
    addChild(doorCloseUp, 20);

    if (!addBackButton(this, [this](ember::Ref* sender) { onBackClicked(sender); })) return false;
    addTouch();
    return true;
}

void L3::onBackClicked(ember::Ref*) {
    changeRoom([] { return Play_Level_1::create(); }, false);
}

void L3::goToLevel4() {
    changeRoom([] { return L4::create(); }, true);
}

void L3::addTouch() {
    listenToRoomTouches(this, true, clickUnlessInCloseUp,
                        [this](ember::Touch* touch, ember::Event* event) { onTouchEnded(touch, event); });
}

// A ghost counts as fed when it is hidden; any visible ghost keeps the coin lock shut.
bool L3::allGhostsFed() const {
    for (const Sprite_YouHun* ghost : ghosts) {
        if (ghost->isVisible()) return false;
    }
    return true;
}

void L3::openDoor() {
    ember::SpriteFrameCache* frames = ember::SpriteFrameCache::getInstance();
    ember::Vector<ember::SpriteFrame*> pictures;
    // Frames missing from the cache are skipped, so the count check below catches a partly loaded
    // sheet.
    for (const char* name : {"mendat.png", "menkaidat.png"}) {
        if (ember::SpriteFrame* frame = frames->getSpriteFrameByName(name)) pictures.pushBack(frame);
    }
    // Two frames at kDoorFrameSeconds each: the door opens over 2 × 0.2 = 0.4 s.
    ember::Animation* animation = ember::Animation::createWithSpriteFrames(pictures, kDoorFrameSeconds, 1);
    ember::Animate* opening = animation ? ember::Animate::create(animation) : nullptr;
    if (!opening || pictures.size() != 2) {
        // Without the sheet the door still opens, unanimated.
        ember::log("third room: the door's frames are missing; the door opens without them");
        goToLevel4();
        return;
    }
    // The last frame, the open door, stays on the close-up after the animation ends.
    animation->setRestoreOriginalFrame(false);
    // A second tap while the door opens must not open it again.
    doorOpening_ = true;
    // The exit runs only after the last frame, through the sequence's callback.
    doorCloseUp->runAction(
        ember::Sequence::create(opening, ember::CallFunc::create([this] { goToLevel4(); }), nullptr));
}

void L3::onTouchEnded(ember::Touch* touch, ember::Event*) {
    // While the door opens, every touch is ignored.
    if (doorOpening_) return;
    // The point is in the room's space, the same space as its children's bounding boxes.
    const ember::Vec2 at = convertToNodeSpace(touch->getLocation());
    for (Sprite_YouHun* ghost : ghosts) {
        if (!ghost->isVisible() || !ghost->getBoundingBox().containsPoint(at)) continue;
        // The bun leaves the bag and the ghost is marked fed in one save.
        SaveBatch batch;
        if (useSelectedProp(kBunId)) {
            ghost->feed();
            break;
        }
    }
    // This runs on the same touch that fed the last ghost, so that tap also counts toward the coin
    // spot.
    if (allGhostsFed() && coinSpot->getBoundingBox().containsPoint(at)) doorCloseUp->setVisible(true);
    if (!doorCloseUp->isVisible()) return;
    // Once the close-up is showing, a touch on it with the machete selected opens the door; any
    // other touch, including one with another item, hides it.
    if (doorCloseUp->getBoundingBox().containsPoint(at) && hasSelectedProp(PropLayer::kMacheteId))
        openDoor();
    else
        doorCloseUp->setVisible(false);
}
