#pragma once

#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/sprites/Sprite.h"

#include <string>
#include <vector>

namespace ember {
class Label;
}

// One slot's content in the bag: a frame ("UI/normal.png", or "UI/select.png"
// while selected) with the item's icon as a child and, above one item, the
// count. Positions are in the bag's coordinates.
class Prop : public ember::Sprite {
public:
    // A prop for the item id standing at `to` whose icon starts over `from`
    // and flies into the frame, then the frame pulses; with removeWhenDone
    // the prop then removes itself (a stacked pickup's messenger). `scale`
    // is not used. Null when the frame picture cannot be loaded. An id
    // without a bag picture gets no icon.
    static Prop* create(const ember::Vec2& from, const ember::Vec2& to, float scale, int id,
                        bool removeWhenDone);

    // The prop table: the item's name ("无描述" for an unknown id) and its bag
    // picture ("" for an unknown id).
    static std::string getPropName(int id);
    static std::string getPropImage(int id);
    static bool isKnownProp(int id);

    void setPropId(int id);
    int getPropId() const { return propId_; }

    int getCount() const { return count_; }
    void setCount(int count) { count_ = count; }
    void increaseCount();
    // The count as text above 1, else empty; makes the label on first use.
    void updateCountLabel();
    ember::Label* getCountLabel() const { return countLabel_; }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    // Shows the frame of the selection state.
    void updateFrame();

    bool isTouched() const { return touched_; }
    void setTouched(bool touched) { touched_ = touched; }
    bool isDraggable() const { return draggable_; }
    void setDraggable(bool draggable) { draggable_ = draggable; }
    bool isCombinable() const { return combinable_; }
    void setCombinable(bool combinable) { combinable_ = combinable; }
    int getResultId() const { return resultId_; }
    void setResultId(int id) { resultId_ = id; }
    const std::vector<int>& getIngredientIds() const { return ingredientIds_; }
    void setIngredientIds(std::vector<int> ids) { ingredientIds_ = std::move(ids); }

    void setHomePosition(const ember::Vec2& home) { homePosition_ = home; }
    const ember::Vec2& getHomePosition() const { return homePosition_; }
    void setSlot(int column, int row) {
        column_ = column;
        row_ = row;
    }
    int getColumn() const { return column_; }
    int getRow() const { return row_; }

    // One step towards home (10 points right or 80 up, snapping as it
    // arrives), chained every 0.01 s until the prop stands at home.
    void updataPoint();
    // The item's name pops up over the prop as parent's child with tag 1,
    // replacing one still showing, and floats away after a second.
    void showPropName(ember::Node* parent);
    // Grows by 15% and back in 0.13 s.
    void pulse();

    ~Prop() override;

private:
    Prop() = default;
    bool initProp(const ember::Vec2& from, const ember::Vec2& to, int id, bool removeWhenDone);

    int count_ = 1;
    ember::Label* countLabel_ = nullptr; // child of the prop
    bool selected_ = false;
    bool draggable_ = false;
    bool combinable_ = false;
    int resultId_ = 0;
    int propId_ = 0;
    bool touched_ = false;
    ember::Vec2 homePosition_;
    std::vector<int> ingredientIds_;
    int column_ = 0;
    int row_ = 0;
    int step_ = 10;
};
