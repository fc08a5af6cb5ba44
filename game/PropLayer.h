#pragma once

#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/Layer.h"

#include <functional>
#include <string>

class Prop;

// The bag: 5 by 5 slots at the right edge of the screen, one process-wide
// layer that every room adds as its child. Slot k = 5c + r, c the column
// counted from the right edge, r the row from the top. Each item count is
// saved under "pro_<id>" as it changes and the bag is rebuilt from those
// counts when it is made.
class PropLayer : public ember::Layer {
public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 5;
    static constexpr int kSlotCount = kColumns * kRows;
    // Ids the bag is rebuilt from, and the most items of one id it keeps.
    static constexpr int kLastSavedId = 300;
    static constexpr int kMaxCount = 99;
    // How rooms hold the bag, and the tag of the branch close-up on it.
    static constexpr int kRoomZOrder = 1999;
    static constexpr int kRoomTag = 100;
    static constexpr int kCloseUpTag = 2001;
    static constexpr int kBranchId = 3;
    // Items that more than one room takes or uses.
    static constexpr int kLeavesId = 5;
    static constexpr int kMacheteId = 100;

    // The bag: made (and rebuilt from the saved counts) on the first call
    // and the first after forgetBag; the same bag after that. Null when it
    // cannot be made.
    static PropLayer* create();
    // The bag if it exists, else null.
    static PropLayer* getBag();
    // Drops the process's reference to the bag; the next create makes a new
    // one. The director's reset does this too.
    static void forgetBag();

    // Selecting the branch opens its close-up, made by this (the first room
    // sets it); nothing opens while it is unset.
    static void setBranchCloseUpFactory(std::function<ember::Node*()> factory);

    bool init() override;

    // Slot centre in the bag's coordinates for the visible size.
    ember::Vec2 slotPosition(int column, int row) const;
    Prop* getSlot(int index) const;

    // Puts one item of the id into the bag, its icon flying in from `from`:
    // onto the prop of that id when there is one, else into the first empty
    // slot. announce plays the pickup sound and saves the count. False (bag
    // unchanged) for an id outside the prop table, or when the bag is full,
    // which the player is told.
    bool addProp(const ember::Vec2& from, int id, bool announce);
    // Takes one item of the id, selected or not; nothing when there is none.
    void useProp(int id);
    void saveCount(int id, int count);
    // Adds the saved counts of the prop table's ids, in ascending id order.
    void loadProps();
    // Toggles the prop's selection (unselecting every other prop) and shows
    // its name.
    void selectProp(Prop* prop);
    // Closes up emptied slots towards slot 0, keeping the order; moved props
    // step to their new slots.
    void compactSlots();
    void refreshSlots() { compactSlots(); }

    // Combining (no item is combinable in the game as built).
    void checkCombine();
    void addCombinedProp(const ember::Vec2& from, int id, const std::string& text);
    void showTexture(Prop* prop, const std::string& text);

    bool onTouchBegan(ember::Touch* touch, ember::Event* event) override;
    void onTouchMoved(ember::Touch* touch, ember::Event* event) override;
    void onTouchEnded(ember::Touch* touch, ember::Event* event) override;

    ~PropLayer() override;

private:
    friend bool hasSelectedProp(int id);
    friend bool useSelectedProp(int id);

    PropLayer() = default;
    int firstEmptySlot() const;
    // Takes the prop out of its slot and the bag, saves 0 and closes the gap.
    void removeProp(int slot);
    void placeNewProp(int slot, const ember::Vec2& from, int id);

    int cellSize_ = 60;
    int cellGap_ = 6;
    Prop* slots_[kSlotCount] = {}; // props are the bag's children; not retained here
};

// Whether the bag holds a selected prop of the id.
bool hasSelectedProp(int id);
// Consumes one item of the selected prop of the id; false (nothing changes)
// when no such prop is selected.
bool useSelectedProp(int id);
