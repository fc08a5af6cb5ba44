// Plays an effect, then looping music, through the real default-device path,
// for WaveCaptureTest (which points OpenAL Soft's wave writer at a file).
// Prints how long the music played; exits non-zero when sound was refused.
#include "ember/audio/SimpleAudioEngine.h"
#include "host/app/RunLoop.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void wait(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        host::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: audio_wave_player EFFECT MUSIC\n");
        return 2;
    }
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    audio->preloadEffect(argv[1]);
    audio->preloadBackgroundMusic(argv[2]);
    const unsigned int id = audio->playEffect(argv[1]);
    if (id == 0x0FEEDBAB || id == 0x0FEEDFAC) {
        std::fprintf(stderr, "the effect was refused: 0x%X\n", id);
        return 3;
    }
    wait(0.6);
    audio->playBackgroundMusic(argv[2], true);
    const auto start = Clock::now();
    wait(0.9);
    audio->stopBackgroundMusic();
    const double played = std::chrono::duration<double>(Clock::now() - start).count();
    wait(0.5);
    // Closing the device is what makes the wave writer complete its file.
    EmberAudio::SimpleAudioEngine::end();
    std::printf("music %.3f\n", played);
    return 0;
}
