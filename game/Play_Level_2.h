#pragma once

#include "game/Base_Level.h"

#include "ember/foundation/math/Vec2.h"

namespace ember {
class Event;
class Ref;
class Sprite;
class Touch;
} // namespace ember

class DaoJu_Pick;

// The kitchen: the steamer with five buns, the machete, the mouse, three
// bowls, the nameplate, a rice jar and a tear-off calendar. Swiping the open
// calendar turns it on towards the festival, which the first room's fire
// waits for; an empty bowl used on the rice jar comes back full.
class Play_Level_2 : public Base_Level {
public:
    static constexpr int kLastPage = 2;

    static Play_Level_2* create();
    bool init() override;

    void onBackClicked(ember::Ref* sender);

    int getCalendarPage() const { return calendarPage; }
    bool isCalendarOpen() const;
    ember::Sprite* getSteamer() const { return steamer; }
    ember::Sprite* getSmallCalendar() const { return smallCalendar; }
    ember::Sprite* getBigCalendar() const { return bigCalendar; }
    ember::Sprite* getRiceSpot() const { return riceSpot; }
    DaoJu_Pick* getBunPick(int i) const { return bunPicks[i]; }
    DaoJu_Pick* getMachetePick() const { return machetePick; }
    DaoJu_Pick* getBowlPick(int i) const { return bowlPicks[i]; }
    DaoJu_Pick* getMousePick() const { return mousePick; }
    DaoJu_Pick* getNameplatePick() const { return nameplatePick; }
    DaoJu_Pick* getCompassPick() const { return compassPick; }

protected:
    Play_Level_2() = default;
    ~Play_Level_2() override;

private:
    void addTouch();
    bool onTouchBegan(ember::Touch* touch, ember::Event* event) override;
    void onTouchEnded(ember::Touch* touch, ember::Event* event) override;
    void openSteamer();
    void turnPage();

    ember::Sprite* background = nullptr;
    ember::Sprite* noticeCopy = nullptr;
    ember::Sprite* steamer = nullptr;
    DaoJu_Pick* bunPicks[5] = {};
    ember::Sprite* shaoziPicture = nullptr;
    DaoJu_Pick* machetePick = nullptr;
    DaoJu_Pick* bowlPicks[3] = {};
    DaoJu_Pick* mousePick = nullptr;
    DaoJu_Pick* nameplatePick = nullptr;
    DaoJu_Pick* compassPick = nullptr;
    ember::Sprite* riceSpot = nullptr;
    ember::Sprite* lampSprite = nullptr;
    ember::Sprite* smallCalendar = nullptr;
    int calendarPage = 0;
    ember::Sprite* bigCalendar = nullptr;
    ember::Vec2 swipeStart;
};
