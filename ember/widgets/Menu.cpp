/*
 * Implements a touch menu layer. Initialisation sizes the layer to the window, adds the items in
 * order and registers a one-by-one touch listener whose callbacks forward to the touch methods.
 * Those methods share state_ and selectedItem_: a touch that begins on an item moves WAITING to
 * TRACKING_TOUCH, moves change the selection, and an end or a cancel returns the menu to WAITING.
 * Child removal through this class and onExit clear selectedItem_, so it does not point at an item
 * removed that way.
 */
#include "ember/widgets/Menu.h"

#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/widgets/MenuItem.h"

#include <cstdio>
#include <new>

namespace ember {

Menu* Menu::create() {
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    Vector<MenuItem*> list;
    for (MenuItem* item : items) {
        // Null entries are dropped here, before the list reaches initWithArray.
        if (item) list.pushBack(item);
    }
    return createWithArray(list);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    return initAndAutorelease(new (std::nothrow) Menu(), &Menu::initWithArray, items);
}

Menu::~Menu() = default;

std::string Menu::getDescription() const {
    char text[48];
    // snprintf truncates the text to fit the 48-byte buffer.
    std::snprintf(text, sizeof(text), "<Menu | Tag = %d>", tag_);
    return text;
}

bool Menu::init() {
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    enabled_ = true;

    // The size of the window; the position places the origin (the anchor is
    // ignored), so item coordinates count from the window's centre.
    const Size size = director_ ? director_->getWinSize() : Size::ZERO;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_CENTRE);
    setContentSize(size);
    setPosition(size.width / 2, size.height / 2);

    // Items get local z 0, 1, 2 and so on in list order, and are added under their own names.
    int z = 0;
    for (MenuItem* item : items) {
        addChild(item, z, item->getName());
        ++z;
    }
    selectedItem_ = nullptr;
    state_ = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    // Fails when no listener was made or no dispatcher is set, after the layer and its items are
    // already set up.
    if (!listener || !eventDispatcher_) return false;
    // Swallowing applies only to touches this menu claims by returning true from onTouchBegan.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    eventDispatcher_->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Children

void Menu::addChild(Node* child) {
    Layer::addChild(child);
}

void Menu::addChild(Node* child, int localZOrder) {
    Layer::addChild(child, localZOrder);
}

void Menu::addChild(Node* child, int localZOrder, int tag) {
    Layer::addChild(child, localZOrder, tag);
}

void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
    Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Forgets the tracked item before it leaves, so a later move or lift cannot reach it.
    if (child && child == selectedItem_) selectedItem_ = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    // The tracked item goes with the others; a later move or lift must not
    // reach it.
    selectedItem_ = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit() {
    // Leaving mid-touch undoes the item's selected look and resets the state, so the menu accepts
    // a new touch when it returns.
    if (state_ == State::TRACKING_TOUCH) {
        if (selectedItem_) {
            selectedItem_->unselected();
            selectedItem_ = nullptr;
        }
        state_ = State::WAITING;
    }
    Layer::onExit();
}

// Touches

MenuItem* Menu::getItemForTouch(Touch* touch) {
    const Vec2 location = touch->getLocation();
    // Walks the children from last to first, so where items overlap the later child wins.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // The test box runs from the item's own origin to its content size, in its node space.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (Rect(0, 0, size.width, size.height).containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // A second touch is refused while one is tracked, as is any touch on a hidden or disabled
    // menu.
    if (state_ != State::WAITING || !visible_ || !enabled_) return false;
    // A hidden ancestor hides the menu too, so the touch is left for other listeners.
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    selectedItem_ = getItemForTouch(touch);
    // With no item under the finger, the touch is not claimed and passes on.
    if (!selectedItem_) return false;
    state_ = State::TRACKING_TOUCH;
    selectedItem_->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    MenuItem* current = getItemForTouch(touch);
    // Moving within the same item changes nothing; moving off all items leaves no selection, so a
    // lift there activates nothing.
    if (current == selectedItem_) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = current;
    if (selectedItem_) selectedItem_->selected();
}

void Menu::onTouchEnded(Touch*, Event*) {
    // The item's callback may replace the scene or remove this menu.
    retain();
    if (selectedItem_) {
        // Unselected before activate, so the item's normal look is back before its callback runs.
        selectedItem_->unselected();
        selectedItem_->activate();
    }
    state_ = State::WAITING;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*) {
    retain();
    // A cancelled touch restores the item's look without activating it.
    if (selectedItem_) selectedItem_->unselected();
    state_ = State::WAITING;
    release();
}

} // namespace ember
