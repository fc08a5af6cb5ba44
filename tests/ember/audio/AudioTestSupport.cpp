#include "tests/ember/audio/AudioTestSupport.h"

namespace audio_testing {

void LoopbackAudioTest::TearDown() {
    host::ProcessState::resetAll();
    host::RunLoop::main().reset();
}

} // namespace audio_testing
