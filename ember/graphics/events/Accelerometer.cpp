/*
 * Keeps the installed accelerometer in an atomic pointer, so install() and installed() may run on
 * different threads. Installing a non-null one registers a process-state reset that stores null;
 * installing null unregisters that reset.
 */
#include "ember/graphics/events/Accelerometer.h"

#include "host/app/ProcessState.h"

#include <atomic>

namespace ember {

namespace {
std::atomic<Accelerometer*> installedAccelerometer{nullptr};
} // namespace

void Accelerometer::install(Accelerometer* accelerometer) {
    if (accelerometer) {
        host::ProcessState::add("ember.Accelerometer", [] { installedAccelerometer.store(nullptr); });
    } else {
        host::ProcessState::remove("ember.Accelerometer");
    }
    installedAccelerometer.store(accelerometer);
}

Accelerometer* Accelerometer::installed() {
    return installedAccelerometer.load();
}

} // namespace ember
