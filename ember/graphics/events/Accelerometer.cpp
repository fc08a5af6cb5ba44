#include "ember/graphics/events/Accelerometer.h"

#include <atomic>

namespace ember {

namespace {
std::atomic<Accelerometer*> installedAccelerometer{nullptr};
} // namespace

void Accelerometer::install(Accelerometer* accelerometer) {
    installedAccelerometer.store(accelerometer);
}

Accelerometer* Accelerometer::installed() {
    return installedAccelerometer.load();
}

} // namespace ember
