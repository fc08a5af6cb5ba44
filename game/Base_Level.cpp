/*
 * Base for the game's rooms. Construction puts the shared bag layer into the room and starts ads.
 * showMessage shows one fading label at a time. changeRoom refuses a second call while leaving. It
 * detaches the bag, purges caches, stops sounds, builds the next room through a callback and
 * cross-fades to it. If the room cannot be made, the bag comes back and leaving is cleared. The
 * destructor removes the event listeners that target this layer.
 */
#include "game/Base_Level.h"

#include "game/GameUtils.h"
#include "game/PropLayer.h"
#include "game/SavedKeys.h"
#include "game/ServiceGlue.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/Fades.h"
#include "ember/animation/TransitionCrossFade.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/text/Label.h"

Base_Level::Base_Level() {
    attachBag();
    startAds();
}

Base_Level::~Base_Level() {
    if (ember::EventDispatcher* dispatcher = ember::Director::getInstance()->getEventDispatcher())
        dispatcher->removeEventListenersForTarget(this, false);
}

void Base_Level::onEnter() {
    Layer::onEnter();
    // onEnter can run again, for example after a transition returns here. The parent's onEnter
    // runs every time, but the save reminder runs only on the first entry.
    if (entered_) return;
    entered_ = true;
    remindIfSavesFail();
}

void Base_Level::attachBag() {
    PropLayer* bag = PropLayer::create();
    if (!bag) return;
    // A bag still held by a room that never let it go would sit in two
    // child lists.
    if (bag->getParent()) bag->removeFromParentAndCleanup(false);
    addChild(bag, PropLayer::kRoomZOrder, PropLayer::kRoomTag);
}

void Base_Level::showMessage(const char* text) {
    // The label is made on the first message only, so the click sound also plays just that once.
    if (!messageLabel) {
        playSound("sound/click.mp3");
        messageLabel = ember::Label::createWithSystemFont(
            "test", "宋体", 24, ember::Size::ZERO, ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
        if (!messageLabel) return;
        const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
        // Horizontally centred, 100 points below the top: on a 960 by 540 screen that is (480,
        // 440).
        messageLabel->setPosition(visible.width / 2, visible.height - 100);
        messageLabel->setWidth(300);
        addChild(messageLabel, kMessageZOrder);
        messageLabel->setTextColor(ember::Color4B(255, 255, 255, 255));
    }
    // While a message shows, new ones are dropped, not queued. The flag clears after 0.1 + 3.0 +
    // 0.2 = 3.3 s.
    if (messageShowing == 1) return;
    messageShowing = 1;
    messageLabel->setString(text ? text : "");
    messageLabel->setVisible(true);
    // Drops any earlier fade so the new sequence starts from the fade-in.
    messageLabel->stopAllActions();
    messageLabel->runAction(ember::Sequence::create(
        ember::FadeIn::create(0.1f), ember::DelayTime::create(3.0f), ember::FadeOut::create(0.2f),
        ember::CallFunc::create([this] { onMessageFinished(); }), nullptr));
}

void Base_Level::onMessageFinished() {
    messageShowing = 0;
}

bool Base_Level::changeRoom(const RoomMaker& makeNextRoom, bool showAdvert) {
    // Set before any other step, so a second call, such as a repeated tap during the fade, is
    // refused.
    if (leaving_) {
        ember::log("room change ignored: this room is already leaving");
        return false;
    }
    leaving_ = true;

    playSound("sound/click.mp3");
    if (showAdvert) showInterstitialAd();
    PropLayer* bag = PropLayer::getBag();
    // Detached without cleanup: a pickup still flying in lands when the bag
    // is shown again in the next room.
    if (bag && bag->getParent()) bag->removeFromParentAndCleanup(false);
    purgeCaches();
    stopAllSounds();

    ember::Scene* scene = ember::Scene::create();
    // The next room is made only when the scene exists and a maker was given.
    ember::Node* next = scene && makeNextRoom ? makeNextRoom() : nullptr;
    if (!next) {
        ember::log("room change failed: the next room could not be made");
        // Cleared so a later changeRoom can try again. The purged caches and stopped sounds stay
        // as they are.
        leaving_ = false;
        // Puts the bag back in this room with the same z-order and tag it had.
        if (bag && !bag->getParent()) addChild(bag, PropLayer::kRoomZOrder, PropLayer::kRoomTag);
        return false;
    }
    scene->addChild(next);
    // A timer of this room (a delayed exit) must not fire into the next one.
    unscheduleAllCallbacks();
    // The new scene goes through presentRoomScene for the cross-fade.
    presentRoomScene(scene);
    return true;
}

void Base_Level::presentRoomScene(ember::Scene* scene) {
    ember::Scene* fade = ember::TransitionCrossFade::create(kRoomFadeSeconds, scene);
    // Without the fade's render textures the room still changes, unfaded.
    ember::Director::getInstance()->replaceScene(fade ? fade : scene);
}
