/*
 * Helpers the rooms use to build themselves. Pickups, scenery and the back button go through
 * placeInRoom, which sets the given position, applies shiftNodeByHalfWidth and adds the node to
 * the room at its z-order; the background is centred on the visible size instead. Each maker
 * returns null and adds nothing when its node cannot be made.
 */
#include "game/RoomScenery.h"

#include "game/DaoJu_Pick.h"
#include "game/GameUtils.h"
#include "game/Play_Level_1.h"

#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/widgets/Button.h"

namespace {
constexpr float kBackButtonX = 7.18f;
constexpr float kBackButtonY = 484.0f;
constexpr int kBackButtonZOrder = 102;
} // namespace

void placeInRoom(ember::Node* room, ember::Node* node, float xFromCentre, float y, int zOrder) {
    node->setPosition(xFromCentre, y);
    // The shift works on the position just set, so it must follow setPosition.
    shiftNodeByHalfWidth(node);
    room->addChild(node, zOrder);
}

DaoJu_Pick* addPick(ember::Node* room, const std::string& image, int id, const std::string& key,
                    float xFromCentre, float y, float scale, int zOrder) {
    DaoJu_Pick* pick = DaoJu_Pick::create(image, id, key);
    if (!pick) return nullptr;
    pick->setScale(scale);
    placeInRoom(room, pick, xFromCentre, y, zOrder);
    return pick;
}

ember::Sprite* addScenery(ember::Node* room, const std::string& image, float xFromCentre, float y,
                          float scale, int zOrder) {
    ember::Sprite* sprite = ember::Sprite::create(image);
    if (!sprite) return nullptr;
    sprite->setScale(scale);
    placeInRoom(room, sprite, xFromCentre, y, zOrder);
    return sprite;
}

// Centred on the visible size at z-order 0, unscaled and without the shift the other placements
// get.
ember::Sprite* addBackground(ember::Node* room, const std::string& image) {
    ember::Sprite* sprite = ember::Sprite::create(image);
    if (!sprite) return nullptr;
    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
    sprite->setPosition(visible.width / 2, visible.height / 2);
    room->addChild(sprite, 0);
    return sprite;
}

ember::ui::Button* addBackButton(ember::Node* room, const std::function<void(ember::Ref*)>& onClick) {
    ember::ui::Button* button = ember::ui::Button::create("UI/fh.png");
    if (!button) return nullptr;
    placeInRoom(room, button, kBackButtonX, kBackButtonY, kBackButtonZOrder);
    button->addClickEventListener(onClick);
    return button;
}

void listenToRoomTouches(ember::Node* room, bool swallow, const RoomTouchBegan& began,
                         const RoomTouchEnded& ended) {
    auto* listener = ember::EventListenerTouchOneByOne::create();
    if (!listener) return;
    listener->setSwallowTouches(swallow);
    listener->onTouchBegan = began;
    // Moves are ignored; only the room's began and ended callbacks act, and swallowing is the
    // room's choice.
    listener->onTouchMoved = [](ember::Touch*, ember::Event*) {};
    listener->onTouchEnded = ended;
    ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 room);
}

bool clickUnlessInCloseUp(ember::Touch* touch, ember::Event*) {
    // A touch the close-up covers is declined, so it plays no click and the room gets no end event
    // for it.
    if (L1_ShuZhi::coversTouch(touch->getLocation())) return false;
    playSound("sound/click.mp3");
    return true;
}
