#pragma once

#include "game/Base_Level.h"

namespace ember {
class Event;
class Ref;
class Sprite;
class Touch;
class Vec2;
} // namespace ember

class DaoJu;
class DaoJu_Pick;

// The first room: talismans and a branch to take, a door to the kitchen, a
// barrier on the way onwards and the niche where the nameplate goes. Placing
// the nameplate once the kitchen calendar shows the festival lights the two
// fires, which lifts the barrier for good.
class Play_Level_1 : public Base_Level {
public:
    static Play_Level_1* create();
    bool init() override;

    // Shows the fires, the placed nameplate and no barrier when the fire was
    // lit in an earlier visit.
    void restoreFire();
    // Lights the fires and saves it (once per saved game).
    void lightFire();

    void onBackClicked(ember::Ref* sender);
    void goToLevel2();
    // To the story scene until its leaves are burnt, then to the third room.
    void goToLevel3();

    ember::Sprite* getBarrier() const { return barrier; }
    ember::Sprite* getNameplateSpot() const { return nameplateSpot; }
    ember::Sprite* getDoorArea() const { return doorArea; }
    DaoJu* getNoticeBoard() const { return noticeBoard; }
    DaoJu_Pick* getBranchPick() const { return branchPick; }
    DaoJu_Pick* getTalismanPick(int i) const { return talismanPicks[i]; }
    // The fires burning in this room (0 or 2).
    int fireCount() const;

    static constexpr const char* kBarrierHint = "百鬼夜行，当在佳节";

protected:
    Play_Level_1() = default;
    ~Play_Level_1() override;

private:
    void addTouch();
    bool onTouchBegan(ember::Touch* touch, ember::Event* event) override;
    void onTouchEnded(ember::Touch* touch, ember::Event* event) override;
    void makeFires();

    ember::Sprite* background = nullptr;
    ember::Sprite* barrier = nullptr;
    DaoJu* noticeBoard = nullptr;
    DaoJu_Pick* branchPick = nullptr;
    DaoJu_Pick* ropePick = nullptr;
    DaoJu_Pick* flowerPick = nullptr;
    DaoJu_Pick* talismanPicks[3] = {};
    ember::Sprite* decorSprites[3] = {};
    DaoJu_Pick* coinPicks[5] = {};
    int fireLitHere = 0;
    ember::Sprite* nameplateSpot = nullptr;
    ember::Sprite* doorArea = nullptr;
    ember::Sprite* fireMarkers[2] = {};
};

// The branch close-up, opened over any room by selecting the branch in the
// bag (a child of the bag). Touching the branch with the machete selected
// cuts it into the peach-wood sword and the dry leaves.
class L1_ShuZhi : public ember::Layer {
public:
    static L1_ShuZhi* create();
    bool init() override;

    // Whether a close-up is open on the bag and the scene point lies in its
    // area: the rooms leave such touches to the close-up, so nothing under
    // it (the first room's door) reacts to them.
    static bool coversTouch(const ember::Vec2& scenePoint);

    ember::Sprite* getHitArea() const { return hitArea; }
    ember::Sprite* getBranchPicture() const { return branchPicture; }

protected:
    L1_ShuZhi() = default;
    ~L1_ShuZhi() override;

private:
    void addTouch();
    void onTouchEnded(ember::Touch* touch, ember::Event* event) override;
    void close();

    ember::Sprite* hitArea = nullptr;
    ember::Sprite* branchPicture = nullptr;
    DaoJu_Pick* swordPick = nullptr;
    DaoJu_Pick* leavesPick = nullptr;
    ember::Sprite* hiddenPicture = nullptr;
};
