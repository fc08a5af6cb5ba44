#pragma once

#include "game/Base_Level.h"

namespace ember {
class Event;
class Ref;
class Sprite;
class Touch;
} // namespace ember

class DaoJu_Pick;
class Sprite_YouHun;

// The third room: a stone door locked by a coin and five floating ghosts.
// Each ghost is fed a steamed bun; once all five are gone the coin lock opens
// the door's close-up, and the machete opens the door onto the last room.
class L3 : public Base_Level {
public:
    static constexpr int kGhostCount = 5;
    // Each frame of the door opening shows this long.
    static constexpr float kDoorFrameSeconds = 0.2f;

    static L3* create();
    bool init() override;

    void onBackClicked(ember::Ref* sender);
    void goToLevel4();

    Sprite_YouHun* getGhost(int i) const { return ghosts[i]; }
    ember::Sprite* getCoinSpot() const { return coinSpot; }
    ember::Sprite* getDoorCloseUp() const { return doorCloseUp; }
    bool isDoorOpening() const { return doorOpening_; }

protected:
    L3() = default;
    ~L3() override;

private:
    void addTouch();
    void onTouchEnded(ember::Touch* touch, ember::Event* event) override;
    bool allGhostsFed() const;
    void openDoor();

    ember::Sprite* background = nullptr;
    DaoJu_Pick* herbPick = nullptr;
    DaoJu_Pick* insectPick = nullptr;
    DaoJu_Pick* coinPicks[3] = {};
    DaoJu_Pick* talismanPick = nullptr;
    ember::Sprite* coinSpot = nullptr;
    DaoJu_Pick* budPick = nullptr;
    Sprite_YouHun* ghosts[kGhostCount] = {};
    ember::Sprite* doorCloseUp = nullptr;
    bool doorOpening_ = false;
};
