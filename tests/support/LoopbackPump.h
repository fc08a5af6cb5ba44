#pragma once

#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioPlayer.h"

#include <vector>

namespace host {
namespace testing {

// Drives sound in lockstep until done() answers true: every music player
// makes a pass (takes the requests made so far and tops up its queue), the
// loopback device renders 1024 frames, the main loop runs once. So what is
// heard is the same however busy the machine is. False after `maxBlocks`
// blocks (about 7 minutes of sound by default), when done() never came.
template <class Done> bool pumpLoopback(Done done, int maxBlocks = 20000) {
    std::vector<float> block(2 * 1024);
    for (int i = 0; !done(); ++i) {
        if (i == maxBlocks) return false;
        AudioPlayer::waitForPassOfEveryPlayer();
        AudioDevice::renderLoopback(block.data(), 1024);
        RunLoop::main().runOnce();
    }
    return true;
}

} // namespace testing
} // namespace host
