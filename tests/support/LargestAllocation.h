#pragma once

#include <cstddef>

namespace ember::test {

// The largest single heap block allocated, on any thread, while an instance
// lives. Watches through the address sanitizer's allocation hooks, so it is
// only available in sanitized builds; tests that need it skip elsewhere.
// One instance at a time.
class LargestAllocation {
public:
    static bool available();

    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    size_t bytes() const;
};

} // namespace ember::test
