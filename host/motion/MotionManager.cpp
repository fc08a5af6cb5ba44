#include "host/motion/MotionManager.h"

#include "host/app/ProcessState.h"

#include <utility>

namespace host {

MotionManager& MotionManager::instance() {
    static MotionManager manager;
    return manager;
}

ProcessEntry MotionManager::sharedEntry_("host.MotionManager", &MotionManager::restoreFirstState);

MotionManager& MotionManager::shared() {
    sharedEntry_.join();
    return instance();
}

void MotionManager::restoreFirstState() {
    sharedEntry_.left();
    instance() = MotionManager();
}

void MotionManager::startAccelerometerUpdates(Handler handler) {
    handler_ = std::move(handler);
}

void MotionManager::stopAccelerometerUpdates() {
    handler_ = nullptr;
}

bool MotionManager::injectSample(const MotionSample& sample) {
    if (!handler_) return false;
    // A copy, so a handler that stops updates does not destroy itself mid-call.
    Handler handler = handler_;
    handler(sample);
    return true;
}

} // namespace host
