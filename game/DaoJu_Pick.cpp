/*
 * Builds the collectable sprite and takes it into the bag. The factory hides it when its saved key
 * is already true, the touch listener calls pick on a touch-down inside it, and pick hands it to
 * the bag and saves the taken mark. The key ties the saved state to visibility, so a room built
 * again later shows only the items not yet taken.
 */
#include "game/DaoJu_Pick.h"

#include "game/PropLayer.h"
#include "game/SavedKeys.h"

#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"

#include <new>

DaoJu_Pick::DaoJu_Pick() {
    addTouch();
}

DaoJu_Pick::~DaoJu_Pick() = default;

DaoJu_Pick* DaoJu_Pick::create(const std::string& image, int id, const std::string& key) {
    DaoJu_Pick* item = new (std::nothrow) DaoJu_Pick();
    if (!item) return nullptr;
    if (!item->initWithFile(image)) {
        delete item;
        return nullptr;
    }
    item->setScale(0.5f);
    item->propId_ = id;
    item->key_ = key;
    // Checked only at creation: the taken item is still added to the room by the caller, hidden,
    // and pick then ignores it.
    if (loadBool(key.c_str())) item->setVisible(false);
    item->autorelease();
    return item;
}

void DaoJu_Pick::addTouch() {
    auto* listener = ember::EventListenerTouchOneByOne::create();
    if (!listener) return;
    listener->setSwallowTouches(true);
    // Acts on touch-down and never claims the touch, so the room's own
    // listener sees the same touch.
    listener->onTouchBegan = [this](ember::Touch* touch, ember::Event*) {
        const ember::Vec2 local = convertToNodeSpace(touch->getLocation());
        const ember::Size size = getContentSize();
        if (ember::Rect(0, 0, size.width, size.height).containsPoint(local)) pick();
        return false;
    };
    listener->onTouchMoved = [this](ember::Touch* touch, ember::Event*) {
        setPosition(getPosition() + touch->getDelta());
    };
    listener->onTouchEnded = [](ember::Touch*, ember::Event*) {};
    ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 this);
}

void DaoJu_Pick::pick() {
    // Disabled items, hidden items and items in a hidden parent are skipped, so a second tap on a
    // taken item does nothing.
    if (!enabled_ || !isVisible()) return;
    if (getParent() && !getParent()->isVisible()) return;
    PropLayer* bag = PropLayer::getBag();
    if (!bag) return;
    // The taken mark and the bag's count are one save: a kill between them
    // would lose the item for good.
    SaveBatch batch;
    // When the bag refuses the item nothing is marked, so the item stays in the room and can be
    // tapped again.
    if (!bag->addProp(getPosition(), propId_, true)) return;
    saveBool(key_.c_str(), true);
    setVisible(false);
}
