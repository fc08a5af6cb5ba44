/*
 * Keeps the process's current clock: a file-local monotonic clock serves until install sets
 * another, and installing registers a process-state reset that drops it again.
 */
#include "host/clock/Clock.h"

#include "host/app/ProcessState.h"

#include <ctime>

namespace host {

namespace {
MonotonicClock monotonicClock;
Clock* installedClock = nullptr;
} // namespace

Clock& Clock::current() {
    return installedClock ? *installedClock : monotonicClock;
}

void Clock::install(Clock* clock) {
    if (clock) {
        ProcessState::add("host.Clock", [] { installedClock = nullptr; });
    } else {
        ProcessState::remove("host.Clock");
    }
    installedClock = clock;
}

bool MonotonicClock::now(TimeStamp& stamp) {
    timespec spec{};
    if (clock_gettime(CLOCK_MONOTONIC, &spec) != 0) return false;
    stamp.seconds = spec.tv_sec;
    // Nanoseconds truncate to whole microseconds: 999999999 ns gives 999999.
    stamp.microseconds = static_cast<int32_t>(spec.tv_nsec / 1000);
    return true;
}

} // namespace host
