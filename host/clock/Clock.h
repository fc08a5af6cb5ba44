#pragma once

#include <cstdint>

namespace host {

// A time stamp split as the C library's time of day splits it.
struct TimeStamp {
    int64_t seconds = 0;
    int32_t microseconds = 0;
};

// The process's source of frame time. The program installs a monotonic clock
// in a window and a virtual one when headless or under test, so a headless run
// of N frames sees the same deltas every time.
class Clock {
public:
    virtual ~Clock() = default;
    // False when the clock cannot be read; the stamp is then left alone.
    virtual bool now(TimeStamp& stamp) = 0;

    // The installed clock; the monotonic clock until another is installed.
    static Clock& current();
    // Not owned. Null reinstalls the monotonic clock, as a reset of the
    // process state does.
    static void install(Clock* clock);
};

// Wall time that never goes backwards (immune to clock changes).
class MonotonicClock final : public Clock {
public:
    bool now(TimeStamp& stamp) override;
};

} // namespace host
