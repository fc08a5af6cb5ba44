#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace host {

// Posted on the default notification centre with the GameController as the
// object. The controller is valid until its disconnection has been posted.
constexpr const char* kGameControllerDidConnectNotification = "GCControllerDidConnectNotification";
constexpr const char* kGameControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";

// One connected game controller (an SDL2 game controller, opened while it is
// connected).
class GameController {
public:
    int32_t instanceId() const { return instanceId_; }
    const std::string& name() const { return name_; }

private:
    friend class GameControllers;
    void* controller_ = nullptr; // SDL_GameController
    int32_t instanceId_ = -1;
    std::string name_;
};

// Watches game controllers through SDL2's game-controller subsystem, which
// needs no window. Once started, each refresh of the application shell takes
// SDL's device events and posts one notification per connection and
// disconnection. Main thread.
class GameControllers {
public:
    static GameControllers& shared();

    // False when SDL's subsystem cannot start (the reason is logged once).
    bool start();
    bool isStarted() const { return started_; }
    // Closes every controller without posting, and stops the subsystem.
    void stop();

    // Pumps SDL's events and handles the device events among them.
    void poll();
    // A device event that someone else took from SDL's queue; false for an
    // event of another kind.
    bool handleEvent(const SDL_Event& event);

    int connectedCount() const { return static_cast<int>(controllers_.size()); }

private:
    GameControllers() = default;
    // The process state's entry: stopped, and a failure to start told again.
    static void restoreFirstState();
    void connect(int deviceIndex);
    void disconnect(int32_t instanceId);

    std::vector<std::unique_ptr<GameController>> controllers_;
    bool started_ = false;
    bool reportedFailure_ = false;
};

} // namespace host
