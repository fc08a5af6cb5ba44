#pragma once

#include <cstdint>
#include <functional>

namespace host {
class GameController;
}

namespace ember {

// Hands game-controller connections and disconnections to two callbacks.
// Controllers come from the host's SDL2 game-controller service, which the
// first observerConnection starts. A callback may destroy the handler.
class GCControllerConnectionEventHandler {
public:
    using Callback = std::function<void(host::GameController* controller)>;

    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    // Stores both callbacks and observes the host's connection notifications
    // (registering again replaces the earlier registration).
    void observerConnection(Callback connection, Callback disconnection);

    void onControllerConnected(host::GameController* controller);
    void onControllerDisconnected(host::GameController* controller);

private:
    GCControllerConnectionEventHandler() = default;
    ~GCControllerConnectionEventHandler();
    void stopObserving();

    Callback connectionBlock_;
    Callback disconnectionBlock_;
    uint64_t connectToken_ = 0;
    uint64_t disconnectToken_ = 0;
};

} // namespace ember
