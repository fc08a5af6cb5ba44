// Does with sound what the game does from its start, on whatever device
// OpenAL Soft is configured to open, for NoSoundDeviceTest. Prints whether
// the effect was refused and how often the device was asked to open.
#include "ember/audio/SimpleAudioEngine.h"
#include "host/audio/AudioDevice.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: audio_no_device_player EFFECT MUSIC OTHER_MUSIC\n");
        return 2;
    }
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    audio->preloadBackgroundMusic(argv[2]);
    audio->playBackgroundMusic(argv[2], true);
    audio->preloadEffect(argv[1]);
    const unsigned int id = audio->playEffect(argv[1]);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->playBackgroundMusic(argv[3], true);
    // Down and up again, as at an orderly end and a new start.
    EmberAudio::SimpleAudioEngine::end();
    audio = EmberAudio::SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(argv[2], true);
    audio->playEffect(argv[1]);
    EmberAudio::SimpleAudioEngine::end();
    std::printf("refused %d opens %d\n", id == 0x0FEEDBAB ? 1 : 0, host::AudioDevice::openAttempts());
    return 0;
}
