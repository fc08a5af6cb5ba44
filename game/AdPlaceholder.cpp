/*
 * Shows a full-screen notice while an advert is on screen and takes every touch until the player
 * taps. build makes the overlay once and keeps it retained for later adverts. presentAdvert puts
 * it in place of the director's notification node, keeps the node it replaced, and registers a
 * touch listener that swallows touches. dismissAdvert puts the replaced node back and drops the
 * listener. teardown runs when the director resets or this object is destroyed, and releases what
 * is held without putting anything back.
 */
#include "game/AdPlaceholder.h"

#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/text/Label.h"

// Cancels an advert that is still showing and releases the overlay.
AdPlaceholder::~AdPlaceholder() {
    teardown();
}

bool AdPlaceholder::build() {
    // Built only once; later adverts reuse the same retained overlay.
    if (overlay_) return true;
    ember::Director* director = ember::Director::getInstance();
    const ember::Size visible = director->getVisibleSize();
    const ember::Vec2 origin = director->getVisibleOrigin();
    ember::LayerColor* shade =
        ember::LayerColor::create(ember::Color4B(8, 10, 24, 235), visible.width, visible.height);
    ember::LayerColor* panel = ember::LayerColor::create(ember::Color4B(236, 232, 214, 255), 420, 220);
    ember::Label* title = ember::Label::createWithSystemFont(
        "广告", "宋体", 48, ember::Size::ZERO, ember::TextHAlignment::CENTER, ember::TextVAlignment::TOP);
    ember::Label* hint =
        ember::Label::createWithSystemFont("点击任意处关闭", "宋体", 24, ember::Size::ZERO,
                                           ember::TextHAlignment::CENTER, ember::TextVAlignment::TOP);
    // overlay_ is still null here, so a later call builds from scratch again.
    if (!shade || !panel || !title || !hint) return false;
    shade->setPosition(origin);
    // Centres the 420 by 220 panel by subtracting half its size: a 960 by 540 screen puts it at
    // (270, 160). The labels below sit at x = 210, the panel's middle, in the panel's own
    // coordinates.
    panel->setPosition(visible.width / 2 - 210, visible.height / 2 - 110);
    title->setTextColor(ember::Color4B(120, 30, 30, 255));
    title->setPosition(210, 140);
    hint->setTextColor(ember::Color4B(60, 60, 60, 255));
    hint->setPosition(210, 60);
    panel->addChild(title);
    panel->addChild(hint);
    shade->addChild(panel);
    overlay_ = shade;
    overlay_->retain();
    // Registered once per director run. The callback clears the flag, so the first build after a
    // reset registers again.
    if (!teardownRegistered_) {
        teardownRegistered_ = true;
        director->addTeardown([this] {
            teardownRegistered_ = false;
            teardown();
        });
    }
    return true;
}

void AdPlaceholder::presentAdvert(host::AdInterstitial* advert) {
    // One advert at a time: a second present while one shows, or a failed build, is ignored.
    if (advert_ || !build()) return;
    advert_ = advert;
    ember::Director* director = ember::Director::getInstance();
    previousNotification_ = director->getNotificationNode();
    if (previousNotification_) previousNotification_->retain();
    director->setNotificationNode(overlay_);

    listener_ = ember::EventListenerTouchOneByOne::create();
    listener_->retain();
    listener_->setSwallowTouches(true);
    // Claims a touch only while an advert is set, so swallowing blocks the game. The tap's end
    // asks the advert to close through closedByPlayer.
    listener_->onTouchBegan = [this](ember::Touch*, ember::Event*) { return advert_ != nullptr; };
    listener_->onTouchEnded = [this](ember::Touch*, ember::Event*) {
        if (host::AdInterstitial* shown = advert_) shown->closedByPlayer();
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener_, kTouchPriority);
}

void AdPlaceholder::dismissAdvert(host::AdInterstitial* advert) {
    // A dismiss for no advert, or for a different one, changes nothing.
    if (!advert_ || advert != advert_) return;
    advert_ = nullptr;
    ember::Director* director = ember::Director::getInstance();
    // Restores the old node only if the overlay is still the one drawn, so a node set by someone
    // else in the meantime stays.
    if (director->getNotificationNode() == overlay_) director->setNotificationNode(previousNotification_);
    ember::safeRelease(previousNotification_);
    if (listener_) {
        // Removed in the middle of its own callback: the dispatcher holds it
        // until the dispatch is over.
        director->getEventDispatcher()->removeEventListener(listener_);
        ember::safeRelease(listener_);
    }
}

void AdPlaceholder::teardown() {
    // What the advert covered belongs to the run that ends: put back, it
    // would stay drawn for good.
    ember::safeRelease(previousNotification_);
    if (advert_) advert_->cancel();
    ember::safeRelease(overlay_);
}
