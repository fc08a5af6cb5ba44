/*
 * Builds the two-picture sprite: the factory loads the first picture, stores both file names and
 * halves the scale, and the constructor registers one touch listener. Its callbacks switch
 * pictures, drag the sprite and log the touch's end; showingSecond records the shown picture for
 * the next tap.
 */
#include "game/DaoJu.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"

#include <new>

DaoJu::DaoJu() {
    addTouch();
}

DaoJu::~DaoJu() = default;

DaoJu* DaoJu::create(const std::string& first, const std::string& second) {
    DaoJu* thing = new (std::nothrow) DaoJu();
    if (!thing) return nullptr;
    // Only the first file is loaded here, and it alone decides success; the second is kept as a
    // name until a tap asks for it.
    if (!thing->initWithFile(first)) {
        delete thing;
        return nullptr;
    }
    thing->setScale(0.5f);
    thing->firstImage = first;
    thing->secondImage = second;
    thing->autorelease();
    return thing;
}

void DaoJu::showPicture(bool second) {
    setTexture(second ? secondImage : firstImage);
    showingSecond = second ? 1 : 0;
}

void DaoJu::addTouch() {
    auto* listener = ember::EventListenerTouchOneByOne::create();
    if (!listener) return;
    listener->setSwallowTouches(true);
    // A touch inside the content rectangle, in the sprite's own space, toggles the picture and
    // claims the touch, so moves drag the sprite. A touch outside only turns a shown second
    // picture back and leaves the touch to others. With a size of 100 by 80, local (50, 40)
    // toggles and (120, 40) does not.
    listener->onTouchBegan = [this](ember::Touch* touch, ember::Event*) {
        const ember::Vec2 local = convertToNodeSpace(touch->getLocation());
        const ember::Size size = getContentSize();
        if (ember::Rect(0, 0, size.width, size.height).containsPoint(local)) {
            showPicture(showingSecond == 0);
            return true;
        }
        if (showingSecond) showPicture(false);
        return false;
    };
    listener->onTouchMoved = [this](ember::Touch* touch, ember::Event*) {
        setPosition(getPosition() + touch->getDelta());
    };
    listener->onTouchEnded = [this](ember::Touch*, ember::Event*) {
        ember::log("sprite onTouchesEnded.. ");
        setOpacity(255);
    };
    ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 this);
}
