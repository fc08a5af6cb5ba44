#pragma once

#include "ember/foundation/math/Vec2.h"

// Where a player taps in the game's rooms: scene points (origin bottom-left)
// at the design size of 960x540.
namespace gametest {

// Every room's button back to the title.
inline const ember::Vec2 kBackButton(487.18f, 484);

// The first room.
inline const ember::Vec2 kBranch(285.2f, 412.3f);
inline const ember::Vec2 kBarrier(647, 271);
inline const ember::Vec2 kDoor(436.87f, 263);
inline const ember::Vec2 kNameplateSpot(128.5f, 277.9f);
// The close-up's branch, over the door.
inline const ember::Vec2 kCloseUpBranch(480, 270);

// The kitchen.
inline const ember::Vec2 kSteamer(140, 132);
inline const ember::Vec2 kBuns[] = {
    {152.22f, 123.36f}, {168.76f, 123.36f}, {179.53f, 136.29f}, {186, 127.96f}, {163.72f, 136.29f}};
inline const ember::Vec2 kMachete(592.13f, 101.79f);
inline const ember::Vec2 kBowl(219.07f, 111.85f);
inline const ember::Vec2 kRiceJar(389.43f, 165);
inline const ember::Vec2 kCalendar(648, 344);

// The later rooms.
inline const ember::Vec2 kGhosts[] = {{436, 395}, {189, 380}, {605, 312}, {333, 274}, {499, 175}};
inline const ember::Vec2 kCoinSpot(450, 155);

} // namespace gametest
