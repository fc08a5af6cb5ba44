#pragma once

#include <chrono>

namespace net_testing {

// Host names under this domain are never looked up for real: a look-up
// (getaddrinfo) of one waits while a hold is alive, until release() or for
// the hold's bound at most, and then finds no such name. Other names pass
// through. The binary that links this replaces the C library's getaddrinfo
// with a wrapper, so a test makes a slow name server without one. One hold at
// a time.
constexpr const char* kHeldDomain = "held.invalid";

class NameLookupHold {
public:
    explicit NameLookupHold(std::chrono::milliseconds bound);
    ~NameLookupHold();
    NameLookupHold(const NameLookupHold&) = delete;
    NameLookupHold& operator=(const NameLookupHold&) = delete;

    // Waits at most `patience` until `count` look-ups have been held (they
    // may have gone on since).
    bool waitForHeld(int count, std::chrono::milliseconds patience) const;
    // Look-ups waiting now.
    int held() const;
    void release();
};

} // namespace net_testing
