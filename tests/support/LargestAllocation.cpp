/*
 * Tracks the largest block allocated while an instance lives, using the address sanitizer's malloc
 * hook. The on/off flag and the running maximum are shared atomics that the hook reads. Without
 * the sanitizer no hook is installed, so bytes() stays 0.
 */
#include "tests/support/LargestAllocation.h"

#include <atomic>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMBER_TEST_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EMBER_TEST_HAS_ASAN 1
#endif

#ifdef EMBER_TEST_HAS_ASAN
// The sanitizer runtime's own entry; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace ember::test {

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

#ifdef EMBER_TEST_HAS_ASAN
void onMalloc(const volatile void*, size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largest.load(std::memory_order_relaxed);
    // This is a lock-free maximum: on failure compare_exchange_weak reloads seen, and the loop
    // ends once the stored value is at least size.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void*) {}
#endif

} // namespace

bool LargestAllocation::available() {
#ifdef EMBER_TEST_HAS_ASAN
    return true;
#else
    return false;
#endif
}

LargestAllocation::LargestAllocation() {
#ifdef EMBER_TEST_HAS_ASAN
    // Hooks cannot be taken back; they stay installed and idle between uses.
    static std::once_flag installed;
    std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); });
#endif
    // The maximum is reset before watching turns on, so a block seen by an earlier instance is not
    // carried over.
    largest.store(0);
    watching.store(true);
}

LargestAllocation::~LargestAllocation() {
    watching.store(false);
}

size_t LargestAllocation::bytes() const {
    return largest.load();
}

} // namespace ember::test
