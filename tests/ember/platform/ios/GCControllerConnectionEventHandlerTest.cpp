#include "ember/platform/ios/GCControllerConnectionEventHandler.h"

#include "host/app/ProcessState.h"
#include "host/input/GameControllers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

class GCControllerConnectionEventHandlerTest : public ::testing::Test {
protected:
    void TearDown() override { host::ProcessState::resetAll(); }
    // SDL's virtual joystick plays a controller plugged in and pulled out,
    // with a refresh of the shell after each.
    static void plugInAndOut() {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        host::GameControllers::shared().poll();
        SDL_JoystickDetachVirtual(device);
        host::GameControllers::shared().poll();
    }
};

TEST_F(GCControllerConnectionEventHandlerTest, ConnectionAndDisconnectionReachTheCallbacks) {
    std::vector<std::string> calls;
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::getInstance();
    ASSERT_EQ(handler, GCControllerConnectionEventHandler::getInstance());
    handler->observerConnection(
        [&](host::GameController* c) { calls.push_back("connected " + c->name()); },
        [&](host::GameController* c) { calls.push_back("disconnected " + c->name()); });
    EXPECT_TRUE(host::GameControllers::shared().isStarted());
    plugInAndOut();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"connected Virtual Controller", "disconnected Virtual Controller"}));

    // Registering again replaces the first registration: each event once.
    calls.clear();
    handler->observerConnection([&](host::GameController*) { calls.push_back("connected"); }, nullptr);
    plugInAndOut();
    EXPECT_EQ(calls, std::vector<std::string>{"connected"});

    GCControllerConnectionEventHandler::destroyInstance();
    calls.clear();
    plugInAndOut();
    EXPECT_TRUE(calls.empty());
}

TEST_F(GCControllerConnectionEventHandlerTest, ACallbackMayDestroyTheHandler) {
    int connections = 0;
    GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&](host::GameController*) {
            ++connections;
            GCControllerConnectionEventHandler::destroyInstance();
        },
        nullptr);
    plugInAndOut();
    plugInAndOut();
    EXPECT_EQ(connections, 1);
}

} // namespace
} // namespace ember
