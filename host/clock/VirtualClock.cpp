/*
 * Keeps time as one microsecond count, split on each read; an armed failure is used up by the next
 * read.
 */
#include "host/clock/VirtualClock.h"

namespace host {

bool VirtualClock::now(TimeStamp& stamp) {
    if (failNext_) {
        failNext_ = false;
        return false;
    }
    // A count of 1500000 reads as 1 second, 500000 microseconds.
    stamp.seconds = micros_ / 1'000'000;
    stamp.microseconds = static_cast<int32_t>(micros_ % 1'000'000);
    return true;
}

void VirtualClock::set(int64_t seconds, int32_t microseconds) {
    micros_ = seconds * 1'000'000 + microseconds;
}

void VirtualClock::advanceMicroseconds(int64_t microseconds) {
    micros_ += microseconds;
}

} // namespace host
