#include "game/Play_Level_1.h"

#include <new>

Play_Level_1* Play_Level_1::create() {
    auto* room = new (std::nothrow) Play_Level_1();
    if (room && room->init()) {
        room->autorelease();
        return room;
    }
    delete room;
    return nullptr;
}

bool Play_Level_1::init() { return Layer::init(); }
