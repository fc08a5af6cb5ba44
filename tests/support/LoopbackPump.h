#pragma once

#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"

#include <chrono>
#include <thread>
#include <vector>

namespace host {
namespace testing {

// Renders the loopback device and runs the main loop until done() answers
// true; false after 5 s of wall time.
template <class Done> bool pumpLoopback(Done done) {
    std::vector<float> block(2 * 1024);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        AudioDevice::renderLoopback(block.data(), 1024);
        RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testing
} // namespace host
