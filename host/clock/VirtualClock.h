#pragma once

#include "host/clock/Clock.h"

namespace host {

// A clock that moves only when told: the headless driver advances it by one
// frame per tick, tests step it by exact microseconds.
class VirtualClock final : public Clock {
public:
    static constexpr int64_t kMicrosecondsPerFrameAt60Hz = 16667;

    bool now(TimeStamp& stamp) override;

    void set(int64_t seconds, int32_t microseconds);
    // Negative steps move the clock backwards (to test that deltas never go
    // negative).
    void advanceMicroseconds(int64_t microseconds);
    // The next read fails once.
    void failNextRead() { failNext_ = true; }
    int64_t totalMicroseconds() const { return micros_; }

private:
    int64_t micros_ = 1'000'000;
    bool failNext_ = false;
};

} // namespace host
