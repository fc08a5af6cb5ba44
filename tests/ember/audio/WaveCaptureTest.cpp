#include "tests/support/SoundFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// What really comes out: the player program runs the unmodified default-device
// path with OpenAL Soft's wave writer, and the test reads the file back.
namespace {

using host::testing::TempFolder;

struct PlayerRun {
    int status = -1;
    std::string output;
};

PlayerRun runPlayer(const TempFolder& folder, const std::string& effect, const std::string& music) {
    std::vector<std::string> variables = {
        "ALSOFT_DRIVERS=wave",
        std::string("ALSOFT_CONF=") + ALSOFT_WAVE_CONF,
        "EMBER_WAVE_OUT=" + (folder / "out.wav"),
        // No user configuration of OpenAL Soft, whoever runs the test.
        "HOME=" + folder.path(),
        "XDG_CONFIG_HOME=" + folder.path(),
        "XDG_CONFIG_DIRS=" + folder.path(),
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "ALSOFT_DRIVERS" && name != "ALSOFT_CONF" && name != "EMBER_WAVE_OUT" && name != "HOME" &&
            name != "XDG_CONFIG_HOME" && name != "XDG_CONFIG_DIRS")
            variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string out = folder / "stdout.txt";
    std::string program = WAVE_PLAYER;
    std::vector<char*> argv = {program.data(), const_cast<char*>(effect.c_str()),
                               const_cast<char*>(music.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    PlayerRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* file = std::fopen(out.c_str(), "r");
    if (file) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, file)) run.output = line;
        std::fclose(file);
    }
    return run;
}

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
    ASSERT_TRUE(host::testing::writeTone(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.30, 1000, 0.5));
    ASSERT_TRUE(host::testing::writeTone(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.20, 440, 0.5));

    const PlayerRun run = runPlayer(folder, effect, music);
    ASSERT_EQ(run.status, 0) << run.output;
    double musicSeconds = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "music %lf", &musicSeconds), 1) << run.output;

    int channels = 0, rate = 0;
    const std::vector<float> samples = host::testing::readSamples(folder / "out.wav", &channels, &rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 44100);
    const std::vector<Span> spans = soundingSpans(samples);
    ASSERT_EQ(spans.size(), 2u) << "the effect, then the music, each without a break";

    const double effectSeconds = double(spans[0].last - spans[0].first) / rate;
    EXPECT_NEAR(effectSeconds, 0.30, 0.03);
    float effectPeak = 0;
    for (size_t i = spans[0].first * 2; i < spans[0].last * 2; ++i)
        effectPeak = std::max(effectPeak, std::fabs(samples[i]));
    EXPECT_GT(effectPeak, 0.2f);

    const double heardMusic = double(spans[1].last - spans[1].first) / rate;
    EXPECT_GT(heardMusic, 3 * 0.20) << "the music looped";
    EXPECT_NEAR(heardMusic, musicSeconds, 0.08);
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
