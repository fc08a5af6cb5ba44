#include "host/input/GameControllers.h"

#include "host/app/NotificationCenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SDL's virtual joystick stands in for a controller being plugged in.
TEST(GameControllersTest, ConnectionsAndDisconnectionsArePosted) {
    host::GameControllers& controllers = host::GameControllers::shared();
    ASSERT_TRUE(controllers.start());
    std::vector<std::string> seen;
    std::vector<host::GameController*> objects;
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    const auto observe = [&](const std::string& name, void* object) {
        auto* controller = static_cast<host::GameController*>(object);
        seen.push_back(name + " " + controller->name());
        objects.push_back(controller);
    };
    const auto connected = center.addObserver(host::kGameControllerDidConnectNotification, observe);
    const auto disconnected = center.addObserver(host::kGameControllerDidDisconnectNotification, observe);

    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    controllers.poll();
    EXPECT_EQ(controllers.connectedCount(), 1);
    controllers.poll(); // nothing new
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    controllers.poll();
    EXPECT_EQ(controllers.connectedCount(), 0);

    EXPECT_EQ(seen, (std::vector<std::string>{"GCControllerDidConnectNotification Virtual Controller",
                                              "GCControllerDidDisconnectNotification Virtual Controller"}));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], objects[1]);
    center.removeObserver(connected);
    center.removeObserver(disconnected);
    controllers.stop();
    EXPECT_FALSE(controllers.isStarted());
}

TEST(GameControllersTest, AnObserverMayStopTheServiceWhileADisconnectionIsPosted) {
    host::GameControllers& controllers = host::GameControllers::shared();
    ASSERT_TRUE(controllers.start());
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(host::kGameControllerDidDisconnectNotification,
                                          [&](const std::string&, void*) { controllers.stop(); });
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(device, 0);
    controllers.poll();
    ASSERT_EQ(controllers.connectedCount(), 1);
    SDL_JoystickDetachVirtual(device);
    controllers.poll();
    EXPECT_FALSE(controllers.isStarted());
    center.removeObserver(token);
}

} // namespace
