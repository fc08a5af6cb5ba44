#pragma once

#include "ember/graphics/nodes/Layer.h"

#include <initializer_list>
#include <string>

namespace ember {

class MenuItem;

// A full-screen layer that turns touches into activations of its items,
// one touch at a time. The topmost enabled, visible item under the finger
// is selected when it goes down (the touch is then claimed and swallowed),
// the selection follows the finger, and the item selected when it lifts is
// activated. A touch on no item is not claimed and reaches the listeners
// behind the menu.
class Menu : public Layer {
public:
    enum class State : int { WAITING = 0, TRACKING_TOUCH = 1 };

    // Items are added in order with local z 0, 1, 2...; null entries are
    // skipped.
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    ~Menu() override;

    // "<Menu | Tag = %d>".
    std::string getDescription() const override;

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    using Layer::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    State getState() const { return state_; }
    MenuItem* getSelectedItem() const { return selectedItem_; }

protected:
    Menu() = default;

    // The topmost enabled, visible item whose box holds the touch, or null.
    MenuItem* getItemForTouch(Touch* touch);

    bool enabled_ = false;
    State state_ = State::WAITING;
    MenuItem* selectedItem_ = nullptr; // one of the children, not retained
};

} // namespace ember
