#include "game/L3_cj.h"

#include "game/GameUtils.h"
#include "game/L3.h"
#include "game/Play_Level_1.h"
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

namespace {} // namespace

L3_cj* L3_cj::create() {
    return ember::initAndAutorelease(new (std::nothrow) L3_cj(), &L3_cj::init);
}

L3_cj::~L3_cj() = default;

bool L3_cj::init() {
    if (!Layer::init()) return false;
    background = addBackground(this, "jq/cj3.png");
    leavesSpot = addScenery(this, "1/kuyedat.png", 241.52f, 363, 1, 20);
    if (!background || !leavesSpot) return false;
    leavesSpot->setVisible(false);
    if (!addBackButton(this, [this](ember::Ref* sender) { onBackClicked(sender); })) return false;
    addTouch();
    return true;
}

void L3_cj::onBackClicked(ember::Ref*) {
    // Leaving drops the pending move to the third room with the scene's timers.
    changeRoom([] { return Play_Level_1::create(); }, false);
}

void L3_cj::burnLeaves() {
    burning_ = true;
    playSound("sound/fire.wav");
    if (ember::ParticleFire* fire = ember::ParticleFire::create()) {
        fire->setPosition(leavesSpot->getPosition());
        fire->setScale(1.2f);
        addChild(fire, 0);
    }
    scheduleOnce(schedule_selector(L3_cj::goToLevel3), kBurnSeconds);
}

void L3_cj::goToLevel3(float) {
    changeRoom([] { return L3::create(); }, true);
}

void L3_cj::addTouch() {
    listenToRoomTouches(this, true, clickUnlessInCloseUp,
                        [this](ember::Touch* touch, ember::Event* event) { onTouchEnded(touch, event); });
}

void L3_cj::onTouchEnded(ember::Touch* touch, ember::Event*) {
    // The spot is hidden: the leaves burn when the touch ends anywhere else
    // (also on the tap that selects them in the bag).
    if (leavesSpot->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation()))) return;
    {
        // The leaves leave the bag and the burning is marked in one save.
        SaveBatch batch;
        if (!useSelectedProp(PropLayer::kLeavesId)) return;
        saveBool(kLeavesBurntKey, true);
    }
    burnLeaves();
}
