// Plays an effect, then looping music, through the real default-device path,
// for WaveCaptureTest (which points OpenAL Soft's wave writer at a file).
// Every wait is on the mixer's own clock, and every request is confirmed
// before the clock is read again, so the marks it prints hold however busy
// the machine is. Prints the device clock (nanoseconds of mixed sound, the
// writer's position in the file) when each sound was asked for and when it
// had certainly happened; exits non-zero when sound was refused.
#include "ember/audio/SimpleAudioEngine.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioPlayer.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int64_t mixedNanos() {
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    static const auto getInteger64 =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    ALCint64SOFT clock = 0;
    if (device && getInteger64) getInteger64(device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    return clock;
}

// Until the mixer has mixed `nanos`; a minute of wall time only guards a hang.
void waitForMixer(int64_t nanos) {
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (mixedNanos() < nanos) {
        if (Clock::now() > giveUp) {
            std::fprintf(stderr, "the mixer stands still\n");
            std::exit(4);
        }
        host::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

constexpr int64_t kMillis = 1000000;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: audio_wave_player EFFECT MUSIC\n");
        return 2;
    }
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    audio->preloadEffect(argv[1]);
    audio->preloadBackgroundMusic(argv[2]);
    const int64_t effectAsked = mixedNanos();
    const unsigned int id = audio->playEffect(argv[1]);
    const int64_t effectStarted = mixedNanos();
    if (id == 0x0FEEDBAB || id == 0x0FEEDFAC) {
        std::fprintf(stderr, "the effect was refused: 0x%X\n", id);
        return 3;
    }
    waitForMixer(effectStarted + 600 * kMillis);
    const int64_t musicAsked = mixedNanos();
    audio->playBackgroundMusic(argv[2], true);
    host::AudioPlayer::waitForPassOfEveryPlayer();
    const int64_t musicStarted = mixedNanos();
    waitForMixer(musicStarted + 900 * kMillis);
    const int64_t stopAsked = mixedNanos();
    audio->stopBackgroundMusic();
    host::AudioPlayer::waitForPassOfEveryPlayer();
    const int64_t stopped = mixedNanos();
    waitForMixer(stopped + 500 * kMillis);
    // Closing the device is what makes the wave writer complete its file.
    EmberAudio::SimpleAudioEngine::end();
    std::printf("effect %lld %lld music %lld %lld stop %lld %lld\n", static_cast<long long>(effectAsked),
                static_cast<long long>(effectStarted), static_cast<long long>(musicAsked),
                static_cast<long long>(musicStarted), static_cast<long long>(stopAsked),
                static_cast<long long>(stopped));
    return 0;
}
