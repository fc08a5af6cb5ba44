/*
 * Keeps one process-wide handler that forwards the host's controller connect and disconnect
 * notifications to two stored callbacks. It is made on first request and destroyed by
 * destroyInstance or a process-state reset. observerConnection replaces the callbacks, drops any
 * earlier subscription, subscribes two lambdas that hold this, and starts the host controller
 * service. The tokens it keeps let stopObserving and the destructor unsubscribe, so no
 * notification reaches a deleted handler.
 */
#include "ember/platform/ios/GCControllerConnectionEventHandler.h"

#include "host/app/NotificationCenter.h"
#include "host/app/ProcessState.h"
#include "host/input/GameControllers.h"

#include <new>

namespace ember {

namespace {
GCControllerConnectionEventHandler* s_instance = nullptr;
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    // A failed allocation leaves the pointer null, so the next call tries again. Registering under
    // the key lets a process-state reset call destroyInstance.
    if (s_instance == nullptr) {
        s_instance = new (std::nothrow) GCControllerConnectionEventHandler();
        if (s_instance)
            host::ProcessState::add("ember.GCControllerConnectionEventHandler",
                                    &GCControllerConnectionEventHandler::destroyInstance);
    }
    return s_instance;
}

void GCControllerConnectionEventHandler::destroyInstance() {
    host::ProcessState::remove("ember.GCControllerConnectionEventHandler");
    GCControllerConnectionEventHandler* instance = s_instance;
    // Cleared before the delete, so getInstance called during or after destruction never returns
    // the object being freed.
    s_instance = nullptr;
    delete instance;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    stopObserving();
}

void GCControllerConnectionEventHandler::stopObserving() {
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    if (connectToken_) center.removeObserver(connectToken_);
    if (disconnectToken_) center.removeObserver(disconnectToken_);
    // Zero marks no subscription, so a second call removes nothing.
    connectToken_ = disconnectToken_ = 0;
}

void GCControllerConnectionEventHandler::observerConnection(Callback connection, Callback disconnection) {
    connectionBlock_ = std::move(connection);
    disconnectionBlock_ = std::move(disconnection);
    stopObserving();
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    connectToken_ = center.addObserver(host::kGameControllerDidConnectNotification,
                                       [this](const std::string&, void* object) {
                                           onControllerConnected(static_cast<host::GameController*>(object));
                                       });
    disconnectToken_ = center.addObserver(
        host::kGameControllerDidDisconnectNotification, [this](const std::string&, void* object) {
            onControllerDisconnected(static_cast<host::GameController*>(object));
        });
    host::GameControllers::shared().start();
}

void GCControllerConnectionEventHandler::onControllerConnected(host::GameController* controller) {
    // A copy: the callback may destroy this handler, and its callbacks with it.
    if (Callback callback = connectionBlock_) callback(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(host::GameController* controller) {
    // An empty callback ignores the event; the copy guards the call as it does on connection.
    if (Callback callback = disconnectionBlock_) callback(controller);
}

} // namespace ember
