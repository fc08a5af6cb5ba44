#pragma once

#include <functional>
#include <string>

namespace ember {
class Event;
class Node;
class Touch;
class Ref;
class Sprite;
namespace ui {
class Button;
}
} // namespace ember

class DaoJu_Pick;

// How the rooms place their scenery: x is an offset from the screen's centre
// (the node is put at (x, y) and then moved right by half the visible
// width), y is absolute in design points.

// A sprite of the image at (x from centre, y), added to the room with the
// z-order; null when the picture cannot be loaded.
ember::Sprite* addScenery(ember::Node* room, const std::string& image, float xFromCentre, float y,
                          float scale, int zOrder);

// A room's background: centred on the visible area, z-order 0.
ember::Sprite* addBackground(ember::Node* room, const std::string& image);

// Puts an existing node (a pickable item, a ghost) in the room the same way.
void placeInRoom(ember::Node* room, ember::Node* node, float xFromCentre, float y, int zOrder);

// An item to pick up, placed the same way; null when it cannot be made.
DaoJu_Pick* addPick(ember::Node* room, const std::string& image, int id, const std::string& key,
                    float xFromCentre, float y, float scale, int zOrder);

// Every room's back button: "UI/fh.png" without pressed or disabled image,
// at x from centre 7.18, y 484, z-order 102.
ember::ui::Button* addBackButton(ember::Node* room, const std::function<void(ember::Ref*)>& onClick);

using RoomTouchBegan = std::function<bool(ember::Touch*, ember::Event*)>;
using RoomTouchEnded = std::function<void(ember::Touch*, ember::Event*)>;

// A room's own touch listener: one finger, scene-graph priority on the room,
// moves ignored.
void listenToRoomTouches(ember::Node* room, bool swallow, const RoomTouchBegan& began,
                         const RoomTouchEnded& ended);

// The touch start of a room that only answers with a click: a touch that
// begins inside an open branch close-up is the close-up's, not the room's.
bool clickUnlessInCloseUp(ember::Touch* touch, ember::Event* event);
