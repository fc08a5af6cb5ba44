/*
 * Builds the last room: its background, a white notice label at the screen's centre, and a back
 * button that returns to the third room without an advert. The room's touch listener gets an empty
 * end handler, so a touch here does nothing beyond what listenToRoomTouches itself does.
 */
#include "game/L4.h"

#include "game/GameUtils.h"
#include "game/L3.h"
#include "game/Play_Level_1.h"
#include "game/RoomScenery.h"

#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/text/Label.h"

#include <new>

L4* L4::create() {
    return ember::initAndAutorelease(new (std::nothrow) L4(), &L4::init);
}

L4::~L4() = default;

bool L4::init() {
    if (!Layer::init()) return false;
    if (!addBackground(this, "4/cj2.png")) return false;
    notice_ = ember::Label::createWithSystemFont(kNotice, "宋体", 34, ember::Size::ZERO,
                                                 ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
    if (!notice_) return false;
    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
    notice_->setPosition(visible.width / 2, visible.height / 2);
    notice_->setTextColor(ember::Color4B(255, 255, 255, 255));
    // z-order 102 is the same as kMessageZOrder, the layer the room's hints use.
    addChild(notice_, 102);
    if (!addBackButton(this, [this](ember::Ref* sender) { onBackClicked(sender); })) return false;
    addTouch();
    return true;
}

void L4::onBackClicked(ember::Ref*) {
    // false: no advert on the way back to the third room.
    changeRoom([] { return L3::create(); }, false);
}

void L4::addTouch() {
    listenToRoomTouches(this, true, clickUnlessInCloseUp, [](ember::Touch*, ember::Event*) {});
}
