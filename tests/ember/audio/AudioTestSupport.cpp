/*
 * Resets the host process state after each loopback test, as SetUp does before it.
 */
#include "tests/ember/audio/AudioTestSupport.h"

namespace audio_testing {

void LoopbackAudioTest::TearDown() {
    host::ProcessState::resetAll();
}

} // namespace audio_testing
