#include "tests/ember/audio/AudioProcess.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// What really comes out: the player program runs the unmodified default-device
// path with OpenAL Soft's wave writer, and the test reads the file back. The
// writer mixes in real time, so the player confirms each request and says
// where in the mix it was asked for and where it had certainly happened; the
// sound is checked against those marks, never against the wall clock.
namespace {

using host::testing::TempFolder;

struct Span {
    size_t first; // frames
    size_t last;
};

// Spans of 10 ms blocks with sound in them.
std::vector<Span> soundingSpans(const std::vector<float>& stereo) {
    constexpr size_t block = 441;
    std::vector<Span> spans;
    const size_t frames = stereo.size() / 2;
    bool inSpan = false;
    for (size_t start = 0; start < frames; start += block) {
        float top = 0;
        for (size_t i = start; i < std::min(frames, start + block); ++i)
            top = std::max({top, std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1])});
        const bool loud = top > 1e-3f;
        if (loud && !inSpan) spans.push_back({start, start + block});
        if (loud) spans.back().last = std::min(frames, start + block);
        inSpan = loud;
    }
    return spans;
}

TEST(WaveCapture, EffectAndLoopingMusicSoundForTheirLengthAndStopSilencesThem) {
    TempFolder folder;
    const std::string effect = folder / "click.wav";
    const std::string music = folder / "bg.wav";
    // 440 Hz fits the 0.2 s loop exactly (88 periods), so a seam without a
    // gap is a smooth sine.
    ASSERT_TRUE(
        host::testing::writeTone(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.30, 1000, 0.5));
    ASSERT_TRUE(host::testing::writeTone(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.20, 440, 0.5));

    const audio_testing::ProcessRun run =
        audio_testing::runAudioProcess(folder, WAVE_PLAYER, {effect, music},
                                       {"ALSOFT_DRIVERS=wave", std::string("ALSOFT_CONF=") + ALSOFT_WAVE_CONF,
                                        "EMBER_WAVE_OUT=" + (folder / "out.wav")});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    long long marks[6] = {};
    ASSERT_EQ(std::sscanf(run.output.c_str(), "effect %lld %lld music %lld %lld stop %lld %lld", &marks[0],
                          &marks[1], &marks[2], &marks[3], &marks[4], &marks[5]),
              6)
        << run.output;

    int channels = 0, rate = 0;
    const std::vector<float> samples = host::testing::readSamples(folder / "out.wav", &channels, &rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 44100);
    // The marks as frames of the file.
    long frame[6] = {};
    for (int i = 0; i < 6; ++i)
        frame[i] = static_cast<long>(marks[i] * rate / 1000000000LL);
    // A change is heard from the next mixer update on (OpenAL Soft's is 1024
    // frames here), and the spans are whole 10 ms blocks.
    const long early = 441, late = 1024 + 441;
    auto between = [&](size_t at, long asked, long done) {
        return static_cast<long>(at) + early >= asked && static_cast<long>(at) <= done + late;
    };

    const std::vector<Span> spans = soundingSpans(samples);
    ASSERT_EQ(spans.size(), 2u) << "the effect, then the music, each without a break";

    EXPECT_TRUE(between(spans[0].first, frame[0], frame[1])) << spans[0].first << " " << frame[0];
    const double effectSeconds = double(spans[0].last - spans[0].first) / rate;
    EXPECT_NEAR(effectSeconds, 0.30, 0.03);
    float effectPeak = 0;
    for (size_t i = spans[0].first * 2; i < spans[0].last * 2; ++i)
        effectPeak = std::max(effectPeak, std::fabs(samples[i]));
    EXPECT_GT(effectPeak, 0.2f);

    // The music starts when asked and sounds until the stop, looping.
    EXPECT_TRUE(between(spans[1].first, frame[2], frame[3])) << spans[1].first << " " << frame[2];
    EXPECT_TRUE(between(spans[1].last, frame[4], frame[5])) << spans[1].last << " " << frame[4];
    const double heardMusic = double(spans[1].last - spans[1].first) / rate;
    EXPECT_GT(heardMusic, 3 * 0.20) << "the music looped";
    // No dropout anywhere in the music, seams included: a sine at 0.5 is
    // never near zero for more than a sample.
    size_t quietRun = 0, longestQuiet = 0;
    for (size_t i = spans[1].first + 441; i + 441 < spans[1].last; ++i) {
        quietRun = std::fabs(samples[2 * i]) < 1e-4f ? quietRun + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietRun);
    }
    EXPECT_LE(longestQuiet, 2u);

    // After the stop: silence to the end of the file, 0.3 s at least.
    const size_t frames = samples.size() / 2;
    EXPECT_GT(frames - spans[1].last, static_cast<size_t>(0.3 * rate));
}

} // namespace
