#pragma once

#include "game/Base_Level.h"

namespace ember {
class Event;
class Ref;
class Sprite;
class Touch;
} // namespace ember

// The story scene behind the barrier: the festival night. Using the dry
// leaves burns them, and two seconds later the way leads on to the third
// room; from then on the first room leads straight there.
class L3_cj : public Base_Level {
public:
    static constexpr float kBurnSeconds = 2.0f;

    static L3_cj* create();
    bool init() override;

    void onBackClicked(ember::Ref* sender);
    void burnLeaves();
    // The delayed exit after the leaves burn.
    void goToLevel3(float elapsed);

    ember::Sprite* getLeavesSpot() const { return leavesSpot; }
    bool isBurning() const { return burning_; }

protected:
    L3_cj() = default;
    ~L3_cj() override;

private:
    void addTouch();
    void onTouchEnded(ember::Touch* touch, ember::Event* event) override;

    ember::Sprite* leavesSpot = nullptr;
    ember::Sprite* background = nullptr;
    bool burning_ = false;
};
