#pragma once

#include "app/ios/Program.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/platform/ios/Application.h"
#include "game/AppDelegate.h"
#include "game/Base_Level.h"
#include "host/plist/PropertyList.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DaoJu_Pick;
class Prop;
class PropLayer;

namespace gametest {

// What a test room holds. Positions and areas are scene points (origin
// bottom-left) of the 960x540 design.
struct RoomPlan {
    struct Pick {
        std::string image;
        int id;
        std::string key;
        ember::Vec2 position;
    };
    // A touch ending inside leaves for a plain next room; `changes` calls of
    // the room change on the same touch, as overlapping exits would make.
    struct Exit {
        ember::Rect area;
        bool advert;
        int changes;
    };
    // A touch ending inside uses one selected item of the id and saves the
    // flag in the same action.
    struct UseSpot {
        ember::Rect area;
        int id;
        std::string flag;
    };

    std::string name = "hall";
    std::string background = "1/changjin.png";
    std::vector<Pick> picks;
    std::vector<Exit> exits;
    std::vector<UseSpot> spots;
    // Leaves on its own after this long (a delayed exit); 0 never.
    float timedExitSeconds = 0.0f;
};

// A room as the game's rooms are built: the room base with its bag,
// scenery, pickable items and a touch listener of its own.
class TestRoom : public Base_Level {
public:
    static TestRoom* create(const RoomPlan& plan);
    bool init() override;

    const RoomPlan& plan() const { return plan_; }
    const std::vector<DaoJu_Pick*>& picks() const { return picks_; }
    int touchesSeen() const { return touchesSeen_; }
    int timedExits() const { return timedExits_; }
    // The delayed exit's timer.
    void onTimedExit(float);

    // Rooms made since the test began.
    static int made;

private:
    explicit TestRoom(RoomPlan plan) : plan_(std::move(plan)) {}

    RoomPlan plan_;
    std::vector<DaoJu_Pick*> picks_;
    int touchesSeen_ = 0;
    int timedExits_ = 0;
};

// The application object of the test binary: the game's own launch (the
// title) when startAtTitle is set, else the game's launch settings (960x540
// design, fixed height, the ten search folders, 60 Hz) running the first room
// the test planned.
class GameTestApp : public AppDelegate {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    RoomPlan firstRoom;
    bool startAtTitle = false;
    // When set, the game's own room to start in instead of the test room.
    Base_Level::RoomMaker firstScene;
};

GameTestApp& application();

// The whole program, headless on the virtual clock, with the generated
// resource bundle and a data folder of its own. Touches go in as the
// window's pointer does, through the platform view.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Call from a test before launch() to start from a saved game.
    void seedSavedInt(const std::string& key, int64_t value);
    void seedSavedBool(const std::string& key, bool value);
    // Starts the program with the room; then runs a few frames.
    void launch(const RoomPlan& room);
    // Starts the program as the game starts, at the title; then runs a few
    // frames.
    void launchTitle();
    // Starts the program in one of the game's rooms.
    void launchWith(const Base_Level::RoomMaker& first);
    // Quits the program cleanly and starts it again in that room (null: at
    // the title), from the store on disk, as a player coming back would.
    void restartWith(const Base_Level::RoomMaker& first);

    void frames(int n) { program_->step(n); }
    void seconds(float s) { program_->step(static_cast<int64_t>(s * 60.0f + 0.5f)); }
    // A tap at a scene point: down, one frame, up, one frame.
    void tap(const ember::Vec2& scenePoint);
    void press(const ember::Vec2& scenePoint);
    void drag(const ember::Vec2& scenePoint);
    // Down at from, a move half way and one at to, up at to: a frame each.
    void swipe(const ember::Vec2& from, const ember::Vec2& to);
    void release(const ember::Vec2& scenePoint);

    // The running scene's room, or the room a room change is fading in
    // (null when it is something else).
    Base_Level* room() const;
    TestRoom* testRoom() const;
    template <typename Room> Room* roomAs() const { return dynamic_cast<Room*>(room()); }
    // Full-screen adverts shown since the test began (restarts within it
    // keep the count, as the adverts start once per process), and whether
    // one covers the game now; a tap closes it.
    int advertsShown() const;
    bool advertOnScreen() const;
    void closeAdvert();
    PropLayer* bag() const;
    Prop* slot(int index) const;

    // The saved store as it stands on disk.
    host::PlistValue savedOnDisk() const;
    bool hasSavedKey(const std::string& key) const;
    int64_t savedInt(const std::string& key) const;
    bool savedBool(const std::string& key) const;
    // Writes of the store file since the test began (one per flush).
    int storeWrites() const;

    // The last frame drawn, RGBA rows top-down, and its pixel at a scene point.
    std::vector<uint8_t> capture(int* width, int* height) const;
    uint32_t pixel(const ember::Vec2& scenePoint) const;
    bool writeShot(const std::string& path) const;

    host::testing::TempFolder data_;
    std::unique_ptr<Program> program_;

private:
    void start();
};

// The slot centre of slot k at the 960-point width.
ember::Vec2 slotCentre(int k);

} // namespace gametest
