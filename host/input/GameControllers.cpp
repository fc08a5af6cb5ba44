/*
 * Keeps the process's open SDL game controllers. start loads SDL and starts its controller
 * subsystem. poll then pumps events and takes only joystick and controller events, which
 * handleEvent turns into connect and disconnect calls. connect opens a new device and posts a
 * connect notification with the GameController it owns. disconnect posts its notification while
 * the controller is still open, then closes and erases it. stop closes every controller, and
 * restoreFirstState also lets the unavailability message be printed again.
 */
#include "host/input/GameControllers.h"

#include "host/app/NotificationCenter.h"
#include "host/app/ProcessState.h"
#include "host/app/SdlLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace host {

GameControllers& GameControllers::shared() {
    static GameControllers controllers;
    return controllers;
}

// The reset hook that start registers.
void GameControllers::restoreFirstState() {
    GameControllers& controllers = shared();
    controllers.stop();
    controllers.reportedFailure_ = false;
}

bool GameControllers::start() {
    if (started_) return true;
    // Registered before any step that can fail, so a reset also clears reportedFailure_ after a
    // failed start.
    ProcessState::add("host.GameControllers", &GameControllers::restoreFirstState);
    // Prints only the first failure; later failing calls to start stay quiet until a reset.
    auto fail = [this](const std::string& why) {
        if (!reportedFailure_) std::fprintf(stderr, "host: game controllers unavailable: %s\n", why.c_str());
        reportedFailure_ = true;
        return false;
    };
    std::string error;
    const SdlLibrary* sdl = loadSdl(&error);
    if (!sdl) return fail(error);
    // Connections count while the window is in the background too.
    sdl->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl->InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return fail(sdl->GetError());
    started_ = true;
    return true;
}

void GameControllers::stop() {
    if (!started_) return;
    for (auto& controller : controllers_)
        loadedSdl()->GameControllerClose(static_cast<SDL_GameController*>(controller->controller_));
    controllers_.clear();
    loadedSdl()->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void GameControllers::poll() {
    if (!started_) return;
    loadedSdl()->PumpEvents();
    // Only joystick and controller events: the window takes the rest.
    SDL_Event event;
    // Takes event types from SDL_JOYAXISMOTION up to just below SDL_FINGERDOWN, both ends
    // included. started_ is checked again on every pass because a notification observer may call
    // stop.
    while (started_ &&
           loadedSdl()->PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1) > 0)
        handleEvent(event);
}

bool GameControllers::handleEvent(const SDL_Event& event) {
    // True for any event in the controller range, even when the service is stopped, so the caller
    // knows the event belongs here.
    if (event.type < SDL_JOYAXISMOTION || event.type >= SDL_FINGERDOWN) return false;
    if (!started_) return true;
    if (event.type == SDL_CONTROLLERDEVICEADDED) connect(event.cdevice.which);
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) disconnect(event.cdevice.which);
    return true;
}

void GameControllers::connect(int deviceIndex) {
    // A negative id means the device index is not valid. The known check stops a device that is
    // reported again from being opened twice.
    const SDL_JoystickID id = loadedSdl()->JoystickGetDeviceInstanceID(deviceIndex);
    const bool known = std::any_of(controllers_.begin(), controllers_.end(),
                                   [id](const auto& controller) { return controller->instanceId_ == id; });
    if (id < 0 || known) return;
    SDL_GameController* opened = loadedSdl()->GameControllerOpen(deviceIndex);
    if (opened == nullptr) return;
    auto controller = std::make_unique<GameController>();
    controller->controller_ = opened;
    controller->instanceId_ = id;
    const char* name = loadedSdl()->GameControllerName(opened);
    controller->name_ = name ? name : "";
    // The raw pointer is taken before the move. controllers_ then owns the object, and the pointer
    // stays valid until disconnect or stop.
    GameController* posted = controller.get();
    controllers_.push_back(std::move(controller));
    NotificationCenter::defaultCenter().post(kGameControllerDidConnectNotification, posted);
}

void GameControllers::disconnect(int32_t instanceId) {
    // The search is a lambda so it can be run again after the post, because observers may change
    // controllers_.
    auto find = [this, instanceId] {
        return std::find_if(controllers_.begin(), controllers_.end(), [instanceId](const auto& controller) {
            return controller->instanceId_ == instanceId;
        });
    };
    auto found = find();
    if (found == controllers_.end()) return;
    NotificationCenter::defaultCenter().post(kGameControllerDidDisconnectNotification, found->get());
    // An observer may have stopped the service meanwhile.
    found = find();
    if (found == controllers_.end()) return;
    loadedSdl()->GameControllerClose(static_cast<SDL_GameController*>((*found)->controller_));
    controllers_.erase(found);
}

} // namespace host
