#include "tests/ember/audio/AudioTestSupport.h"

#include "ember/audio/SimpleAudioEngine.h"
#include "ember/audio/ios/AEAudioManager.h"

namespace audio_testing {

void LoopbackAudioTest::TearDown() {
    EmberAudio::SimpleAudioEngine::end();
    AEAudioManager::end();
    host::AudioDevice::useLoopbackForTesting(false);
    host::AudioDevice::failOpenForTesting(false);
    host::RunLoop::main().reset();
}

} // namespace audio_testing
