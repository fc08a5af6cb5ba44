#pragma once

#include "game/Base_Level.h"

// The first room.
class Play_Level_1 : public Base_Level {
public:
    static Play_Level_1* create();
    bool init() override;
};
