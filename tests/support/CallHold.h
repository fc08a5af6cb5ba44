#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace net_testing {

// Where the threads making one kind of call wait while a hold is on, for the
// wrappers of C library calls that the holds built on it install (fopen,
// getaddrinfo). Constant-initialised, so a call made before main may come
// here. One hold at a time.
class CallHold {
public:
    constexpr CallHold() = default;

    // Holds each call until release(), for `bound` at most. With a subject,
    // only calls about that subject (a file's path) are held.
    void arm(std::chrono::milliseconds bound, const std::string& subject = "");
    // Lets every held thread go, waits until they have left, and turns the
    // hold off.
    void disarm();
    // Waits while the hold is on and holds this call.
    void wait(const char* subject = nullptr);

    // Waits at most `patience` until `count` calls have been held since the
    // hold was armed (they may have gone on since).
    bool waitForHeld(int count, std::chrono::milliseconds patience);
    // Threads waiting now.
    int held();
    void release();

private:
    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    // Set while armed.
    std::condition_variable* changed_ = nullptr;
    std::string* subject_ = nullptr;
    std::chrono::milliseconds bound_{0};
    bool released_ = false;
    int waiting_ = 0;
    int entered_ = 0;
};

} // namespace net_testing
