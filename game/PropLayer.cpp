/*
 * Keeps one bag layer for the process, a fixed array of 25 slot props, and each item count
 * mirrored into saved storage. create makes the bag once, init binds its touch listener, and
 * loadProps replays the saved counts through addProp with announce off, which neither plays the
 * sound nor rewrites the counts. Using or removing an item saves the new count, and compactSlots
 * closes any gap. Touches select, drag and return props, and the free functions let rooms test and
 * consume the selected item through the shared theBag pointer.
 */
#include "game/PropLayer.h"

#include "game/GameUtils.h"
#include "game/MakeTexture.h"
#include "game/Prop.h"
#include "game/SavedKeys.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/MoveBy.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/platform/ios/MessageBox.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Holds the one reference taken in create; forgetBag releases it and clears the pointer.
PropLayer* theBag = nullptr;
std::function<ember::Node*()>& branchCloseUpFactory() {
    // Made on first use and never destroyed, so the factory stays usable for the whole run.
    static std::function<ember::Node*()>* factory = new std::function<ember::Node*()>();
    return *factory;
}

std::string countKey(int id) {
    return "pro_" + std::to_string(id);
}

// The frame's box, centred on the prop, of its content size.
ember::Rect slotBox(const Prop* prop) {
    const ember::Size size = prop->getContentSize();
    const ember::Vec2 centre = prop->getPosition();
    return ember::Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

} // namespace

PropLayer* PropLayer::create() {
    // Later calls return the same bag without re-reading the store and without taking a reference
    // for the caller.
    if (theBag) return theBag;
    PropLayer* bag = new (std::nothrow) PropLayer();
    if (!bag) return nullptr;
    if (!bag->init()) {
        delete bag;
        return nullptr;
    }
    bag->loadProps();
    bag->autorelease();
    theBag = bag;
    theBag->retain();
    // A purged director takes its scenes and textures with it: the next
    // director gets a new bag. A bag out of any room (the title runs) still
    // holds its actions, paused: they and the action manager would keep each
    // other for good.
    ember::Director::getInstance()->addTeardown([] {
        if (theBag) theBag->cleanup();
        forgetBag();
    });
    return theBag;
}

PropLayer* PropLayer::getBag() {
    return theBag;
}

void PropLayer::forgetBag() {
    PropLayer* bag = theBag;
    theBag = nullptr;
    if (bag) bag->release();
}

void PropLayer::setBranchCloseUpFactory(std::function<ember::Node*()> factory) {
    branchCloseUpFactory() = std::move(factory);
}

PropLayer::~PropLayer() = default;

bool PropLayer::init() {
    if (!Layer::init()) return false;
    std::fill(std::begin(slots_), std::end(slots_), nullptr);
    auto* listener = ember::EventListenerTouchOneByOne::create();
    if (!listener) return false;
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](ember::Touch* touch, ember::Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](ember::Touch* touch, ember::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](ember::Touch* touch, ember::Event* event) { onTouchEnded(touch, event); };
    ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 this);
    return true;
}

// Pitch is cell plus gap, 66 by default. On a 960 by 540 screen column 0 sits at x = 880 and
// column 4 at 616; row 0 at y = 540 - (540 - 396) / 2 = 468 and row 4 at 204.
ember::Vec2 PropLayer::slotPosition(int column, int row) const {
    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
    const float pitch = static_cast<float>(cellSize_ + cellGap_);
    return ember::Vec2(visible.width - pitch * column - 80,
                       visible.height - pitch * row - (visible.height - 6 * pitch) / 2);
}

Prop* PropLayer::getSlot(int index) const {
    return index >= 0 && index < kSlotCount ? slots_[index] : nullptr;
}

int PropLayer::firstEmptySlot() const {
    for (int k = 0; k < kSlotCount; ++k) {
        if (!slots_[k]) return k;
    }
    return -1;
}

void PropLayer::placeNewProp(int slot, const ember::Vec2& from, int id) {
    const ember::Vec2 home = slotPosition(slot / kRows, slot % kRows);
    Prop* prop = Prop::create(from, home, 0.0f, id, false);
    // On failure the slot stays empty; callers check the slot afterwards.
    if (!prop) {
        ember::log("bag: no prop could be made for item %d", id);
        return;
    }
    // The icon's start was computed relative to home, so the prop has to stand there for the
    // flight to begin over `from`.
    prop->setPosition(home);
    addChild(prop);
    prop->setHomePosition(home);
    slots_[slot] = prop;
    prop->setSlot(slot / kRows, slot % kRows);
}

bool PropLayer::addProp(const ember::Vec2& from, int id, bool announce) {
    // Unknown ids are turned away before any sound or slot change.
    if (!Prop::isKnownProp(id)) {
        ember::log("bag: item %d is not in the prop table; not added", id);
        return false;
    }
    if (announce) playSound("sound/get.wav");
    for (int k = 0; k < kSlotCount; ++k) {
        // An existing prop of the id takes the item, so pickups of one id stack in one slot.
        Prop* held = slots_[k];
        if (!held || held->getPropId() != id) continue;
        // A messenger flies in and removes itself; the slot's prop counts up.
        const ember::Vec2 home = slotPosition(k / kRows, k % kRows);
        // The messenger is never entered in slots_: it only shows the flight, and if it cannot be
        // made the count still rises.
        if (Prop* messenger = Prop::create(from, home, 0.0f, id, true)) {
            messenger->setPosition(home);
            addChild(messenger);
            messenger->setHomePosition(home);
        }
        held->increaseCount();
        // Without announce the stored count is left as it was, which loadProps relies on while
        // replaying it.
        if (announce) saveCount(id, held->getCount());
        return true;
    }
    const int slot = firstEmptySlot();
    if (slot < 0) {
        ember::MessageBox("拣这么多东西还不用作死啊？包包爆了咋办", "非常温馨的小提示");
        return false;
    }
    placeNewProp(slot, from, id);
    if (!slots_[slot]) return false;
    slots_[slot]->updateCountLabel();
    if (announce) saveCount(id, 1);
    // Only a new slot can complete a recipe; a stacked pickup does not trigger combining.
    checkCombine();
    return true;
}

// The slot must hold a prop; it is not checked for null.
void PropLayer::removeProp(int slot) {
    Prop* prop = slots_[slot];
    slots_[slot] = nullptr;
    saveCount(prop->getPropId(), 0);
    removeChild(prop, true);
    compactSlots();
}

void PropLayer::useProp(int id) {
    for (int k = 0; k < kSlotCount; ++k) {
        Prop* prop = slots_[k];
        if (!prop || prop->getPropId() != id) continue;
        // Takes from the first prop of the id; taking its last item empties and closes the slot.
        if (prop->getCount() > 1) {
            prop->setCount(prop->getCount() - 1);
            saveCount(id, prop->getCount());
            prop->updateCountLabel();
        } else {
            removeProp(k);
        }
        return;
    }
}

void PropLayer::saveCount(int id, int count) {
    saveInt(countKey(id).c_str(), count);
}

void PropLayer::loadProps() {
    for (int id = 1; id <= kLastSavedId; ++id) {
        const std::string key = countKey(id);
        int count = loadInt(key.c_str());
        // Zero counts are skipped before the table check and are not logged.
        if (count == 0) continue;
        if (!Prop::isKnownProp(id)) {
            ember::log("bag: saved count %s for an unknown item ignored", key.c_str());
            continue;
        }
        // A damaged store must neither crash nor hang the bag.
        if (count < 0 || count > kMaxCount) {
            ember::log("bag: saved count %s = %d is out of range; taken as %d", key.c_str(), count,
                       count < 0 ? 0 : kMaxCount);
            // A stored 120, for example, becomes 99 and -3 becomes 0.
            count = count < 0 ? 0 : kMaxCount;
        }
        // Items are added one at a time: a count of 3 makes one prop and two messengers, all
        // flying in from the origin.
        for (int i = 0; i < count; ++i)
            addProp(ember::Vec2::ZERO, id, false);
    }
}

void PropLayer::selectProp(Prop* prop) {
    if (!prop) return;
    // The close-up opens only when none is already on the bag under its tag and a factory has been
    // set; the same value serves as z-order and tag.
    if (prop->getPropId() == kBranchId && !getChildByTag(kCloseUpTag) && branchCloseUpFactory()) {
        if (ember::Node* closeUp = branchCloseUpFactory()()) addChild(closeUp, kCloseUpTag, kCloseUpTag);
    }
    prop->setTouched(true);
    prop->showPropName(this);
    for (Prop* other : slots_) {
        if (other && other != prop && other->isSelected()) {
            other->setSelected(false);
            other->updateFrame();
        }
    }
    // Toggled after the others are cleared, so tapping the selected prop deselects it and tapping
    // another moves the selection.
    prop->setSelected(!prop->isSelected());
    prop->updateFrame();
}

void PropLayer::compactSlots() {
    // Each pass moves a prop one place down when the slot before it is empty, so with slot 0 empty
    // and 1 and 2 full, pass 0 moves both. A prop moves at most one place per pass because the
    // scan runs upwards; the shrinking bound still lets a prop in slot 24 reach slot 0 by pass 23.
    for (int pass = 0; pass < kSlotCount; ++pass) {
        for (int k = 0; k <= kSlotCount - 2 - pass; ++k) {
            if (slots_[k] || !slots_[k + 1]) continue;
            Prop* prop = slots_[k + 1];
            slots_[k] = prop;
            slots_[k + 1] = nullptr;
            prop->setHomePosition(slotPosition(k / kRows, k % kRows));
            prop->setSlot(k / kRows, k % kRows);
            prop->updataPoint();
        }
    }
}

bool PropLayer::onTouchBegan(ember::Touch* touch, ember::Event*) {
    playSound("sound/click.mp3");
    const ember::Vec2 location = convertToNodeSpace(touch->getLocation());
    for (Prop* prop : slots_) {
        // Only the first prop in slot order whose box holds the touch is selected.
        if (prop && slotBox(prop).containsPoint(location)) {
            selectProp(prop);
            break;
        }
    }
    // Claims every touch without swallowing it: the room sees it too.
    return true;
}

void PropLayer::onTouchMoved(ember::Touch* touch, ember::Event*) {
    const ember::Vec2 location = convertToNodeSpace(touch->getLocation());
    for (Prop* prop : slots_) {
        // Every touched draggable prop follows the finger and is shown selected while it moves.
        if (prop && prop->isTouched() && prop->isDraggable()) {
            prop->setPosition(location);
            prop->setSelected(true);
            prop->updateFrame();
        }
    }
}

void PropLayer::onTouchEnded(ember::Touch*, ember::Event*) {
    for (Prop* prop : slots_) {
        // Only the first touched prop is handled: it pulses and, when dragged off home, slides
        // back in 0.2 s.
        if (!prop || !prop->isTouched()) continue;
        prop->setTouched(false);
        prop->pulse();
        if (prop->isDraggable() && !(prop->getPosition() == prop->getHomePosition()))
            prop->runAction(ember::MoveTo::create(0.2f, prop->getHomePosition()));
        return;
    }
}

void PropLayer::checkCombine() {
    std::vector<Prop*> candidates;
    for (Prop* prop : slots_) {
        if (!prop || !prop->isCombinable()) continue;
        const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                      [prop](const Prop* p) { return p->getPropId() == prop->getPropId(); });
        if (!seen) candidates.push_back(prop);
    }
    for (Prop* recipe : candidates) {
        const std::vector<int>& ingredients = recipe->getIngredientIds();
        if (ingredients.empty()) continue;
        std::vector<Prop*> found;
        // Collects, for each ingredient id, the candidate holding it; fewer finds than ingredients
        // means the recipe is incomplete.
        for (int id : ingredients) {
            for (Prop* candidate : candidates) {
                if (candidate->getPropId() == id) found.push_back(candidate);
            }
        }
        if (found.size() < ingredients.size()) continue;
        // The product comes from the first ingredient's prop, not necessarily from the recipe
        // prop.
        const int product = found.front()->getResultId();
        for (Prop* used : found) {
            for (Prop*& slot : slots_) {
                if (slot == used) slot = nullptr;
            }
            removeChild(used, true);
        }
        compactSlots();
        // The product flies in from the fixed point (480, 270). One recipe is completed per call;
        // addCombinedProp calls checkCombine again for any further one.
        addCombinedProp(ember::Vec2(480, 270), product, "合成获得:");
        return;
    }
}

void PropLayer::addCombinedProp(const ember::Vec2& from, int id, const std::string& text) {
    const int slot = firstEmptySlot();
    if (slot < 0) {
        ember::MessageBox("拣这么多东西还不用作死啊？包包爆了咋办", "非常温馨的小提示");
        return;
    }
    placeNewProp(slot, from, id);
    if (!slots_[slot]) return;
    showTexture(slots_[slot], text);
    checkCombine();
}

void PropLayer::showTexture(Prop* prop, const std::string& text) {
    const std::string image = Prop::getPropImage(prop->getPropId());
    const std::string message = text + Prop::getPropName(prop->getPropId());
    // Image and message are captured by value, so the call made after 0.1 s does not depend on the
    // strings passed in.
    prop->runAction(ember::Sequence::create(
        ember::DelayTime::create(0.1f),
        ember::CallFunc::create([image, message] { MakeTexture::Show(image, message, 1.75f); }), nullptr));
}

bool hasSelectedProp(int id) {
    if (!theBag) return false;
    for (Prop* prop : theBag->slots_) {
        if (prop && prop->getPropId() == id && prop->isSelected()) return true;
    }
    return false;
}

bool useSelectedProp(int id) {
    if (!theBag) return false;
    for (int k = 0; k < PropLayer::kSlotCount; ++k) {
        Prop* prop = theBag->slots_[k];
        if (!prop || prop->getPropId() != id || !prop->isSelected()) continue;
        // Only a selected prop of the id is touched; an unselected stack of the same id is left
        // alone. A count reaching 0 goes through removeProp, which saves 0 and compacts.
        prop->setCount(prop->getCount() - 1);
        if (prop->getCount() > 0) {
            theBag->saveCount(id, prop->getCount());
            prop->updateCountLabel();
        } else {
            theBag->removeProp(k);
        }
        return true;
    }
    return false;
}
