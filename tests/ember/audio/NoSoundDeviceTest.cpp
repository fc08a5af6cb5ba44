#include "tests/ember/audio/AudioProcess.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sstream>

// A machine without a sound card, seen from a process of its own: OpenAL
// Soft reads its configuration once per process.
namespace {

using audio_testing::runAudioProcess;
using host::testing::TempFolder;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(NoSoundDevice, IsSaidOnceWithNothingFromTheLibrariesAndTheDeviceIsNotAskedAgain) {
    TempFolder folder;
    const std::string effect = folder / "click.wav";
    const std::string music = folder / "bg.mp3";
    const std::string other = folder / "other.wav";
    ASSERT_TRUE(host::testing::writeTone(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.1));
    ASSERT_TRUE(host::testing::writeTone(music, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 0.2));
    ASSERT_TRUE(host::testing::writeTone(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.2));
    // ALSA with a configuration of its own whose default names a card that
    // no machine has: ALSA and OpenAL Soft both complain on every open.
    const std::string alsaConf = folder / "asound.conf";
    ASSERT_TRUE(
        host::testing::writeFixture(alsaConf, "pcm.!default { type plug slave.pcm \"hw:nosuchcard\" }\n"));
    struct Case {
        std::vector<std::string> environment;
        bool openALSpeaks;
    };
    const Case cases[] = {
        {{"ALSOFT_DRIVERS=no-such-driver"}, false},
        {{"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + alsaConf}, false},
        // A log level the user chose is OpenAL Soft's to keep; ALSA stays quiet.
        {{"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + alsaConf, "ALSOFT_LOGLEVEL=1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.back());
        const audio_testing::ProcessRun run =
            runAudioProcess(folder, NO_DEVICE_PLAYER, {effect, music, other}, c.environment);
        ASSERT_EQ(run.status, 0) << run.errors;
        if (c.openALSpeaks) {
            EXPECT_NE(run.errors.find("AL lib: (EE)"), std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.find("ALSA lib"), std::string::npos) << run.errors;
        } else {
            EXPECT_EQ(run.errors, "");
        }
        const std::vector<std::string> lines = linesOf(run.output);
        ASSERT_EQ(lines.size(), 2u) << run.output;
        EXPECT_NE(lines[0].find("no sound device, running silent"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "refused 1 opens 1");
    }
}

} // namespace
