#pragma once

#include "ember/audio/ios/AEBufferManager.h"
#include "ember/audio/ios/AESoundEngine.h"
#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioSession.h"
#include "tests/support/LoopbackPump.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace audio_testing {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWav8 = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// Sound on OpenAL Soft's loopback device: nothing reaches a speaker, and the
// mixer advances only when render() asks, so what is heard is exact.
class LoopbackAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ProcessState::resetAll();
        host::AudioDevice::useLoopbackForTesting(true);
    }
    void TearDown() override;

    // A mono 1 kHz sine at amplitude 0.5 in the temporary folder.
    std::string tone(const std::string& name, double seconds, int format = kWav16, int channels = 1,
                     int rate = 44100) {
        const std::string path = folder_ / name;
        EXPECT_TRUE(host::testing::writeTone(path, format, channels, rate, seconds));
        return path;
    }

    struct BrokenSound {
        std::string path;
        const char* reason; // what the log gives as the reason
    };
    // Sound files that cannot load: missing, empty, cut inside its header,
    // and a text with the name of a sound (`extension` chooses the reader).
    std::vector<BrokenSound> brokenSounds(const std::string& extension) {
        const std::string whole = tone("whole" + extension, 0.1, extension == ".mp3" ? kMp3 : kWav16);
        std::string bytes;
        if (FILE* file = std::fopen(whole.c_str(), "rb")) {
            char head[20] = {};
            bytes.assign(head, std::fread(head, 1, sizeof head, file));
            std::fclose(file);
        }
        std::vector<BrokenSound> sounds = {{folder_ / ("missing" + extension), "not found"},
                                           {folder_ / ("empty" + extension), "empty"},
                                           {folder_ / ("cut" + extension), "not a sound file"},
                                           {folder_ / ("garbage" + extension), "not a sound file"}};
        EXPECT_TRUE(host::testing::writeFixture(sounds[1].path, ""));
        EXPECT_TRUE(host::testing::writeFixture(sounds[2].path, bytes));
        EXPECT_TRUE(host::testing::writeFixture(sounds[3].path, "This is no sound, only a text."));
        return sounds;
    }

    // `frames` stereo frames of the mix.
    static std::vector<float> render(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(host::AudioDevice::renderLoopback(out.data(), frames));
        return out;
    }

    // Renders in lockstep with the music players until `done` (LoopbackPump).
    template <class Done> static bool pump(Done done) { return host::testing::pumpLoopback(done); }

    host::testing::TempFolder folder_;
};

// A sound engine and its buffer table on the loopback device.
class SoundEngineTest : public LoopbackAudioTest {
protected:
    void SetUp() override {
        LoopbackAudioTest::SetUp();
        engine_ = std::make_unique<AESoundEngine>();
        buffers_ = std::make_unique<AEBufferManager>(engine_.get());
    }
    void TearDown() override {
        buffers_.reset();
        engine_.reset();
        LoopbackAudioTest::TearDown();
    }

    std::unique_ptr<AESoundEngine> engine_;
    std::unique_ptr<AEBufferManager> buffers_;
};

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
inline double rms(const std::vector<float>& stereo, int channel) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2, ++n)
        sum += double(stereo[i]) * stereo[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

inline float peak(const std::vector<float>& samples) {
    float top = 0.0f;
    for (float s : samples)
        top = std::max(top, std::fabs(s));
    return top;
}

// Stereo frames whose left or right sample is above `threshold`.
inline int loudFrames(const std::vector<float>& stereo, float threshold = 1e-3f) {
    int count = 0;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        count += std::fabs(stereo[i]) > threshold || std::fabs(stereo[i + 1]) > threshold;
    return count;
}

} // namespace audio_testing
