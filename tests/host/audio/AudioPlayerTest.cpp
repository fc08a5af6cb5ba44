/*
 * Tests AudioLoopReader, which reads a file stream again and again for a set number of loops, and
 * AudioPlayer, which plays a file on the audio device and reports to an AudioPlayerDelegate. The
 * loop tests read a ramp file whose values tell exactly which frame each sample came from. In the
 * player tests, SetUp resets ProcessState and switches the device to loopback before any player
 * exists, and pump then moves time forward until a condition holds. They cover the finish
 * callback, pausing and endless looping, the errors create reports, and how AudioSession
 * interruptions reach players.
 */
#include "host/audio/AudioPlayer.h"

#include "host/app/ProcessState.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioFileReader.h"
#include "host/audio/AudioSession.h"
#include "tests/support/LoopbackPump.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <thread>

namespace {

using host::AudioLoopReader;
using host::testing::TempFolder;
using host::testing::writeTone;

// A file whose samples count up, so any gap or repeat at a seam shows.
bool writeRamp(const std::string& path, int frames) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // With frames at 0 the vector is empty and nothing is written, which gives the empty file that
    // AnEmptyFileLoopingForEverEnds needs.
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(i + 1);
    sf_writef_short(file, samples.data(), frames);
    return sf_close(file) == 0;
}

std::unique_ptr<AudioLoopReader> rampReader(const TempFolder& folder, int frames) {
    const std::string path = folder / "ramp.wav";
    // A null result makes each test's ASSERT_TRUE(reader) stop it before any read.
    if (!writeRamp(path, frames)) return nullptr;
    return std::make_unique<AudioLoopReader>(host::AudioFileStream::open(path));
}

TEST(AudioLoopReader, LoopsWithoutAGapAtTheSeam) {
    TempFolder folder;
    auto reader = rampReader(folder, 1000);
    ASSERT_TRUE(reader);
    reader->setNumberOfLoops(-1);
    std::vector<int16_t> out(3500);
    // 3500 frames are three full passes of 1000 plus 500 more, so out[1000] must be 1 again and
    // the read ends 500 frames into the fourth pass.
    ASSERT_EQ(reader->read(out.data(), 3500), 3500);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int16_t>(i % 1000 + 1)) << "frame " << i;
    EXPECT_EQ(reader->position(), 500);
    EXPECT_FALSE(reader->ended());
}

TEST(AudioLoopReader, PlaysTheCountedPassesThenEnds) {
    struct Case {
        long loops;
        long frames;
    };
    // The loop count is the number of repeats after the first pass: 0 gives 1000 frames and 2
    // gives 3000. Asking for 5000 makes the reader stop by itself.
    for (const Case& c : {Case{0, 1000}, Case{2, 3000}}) {
        SCOPED_TRACE(c.loops);
        TempFolder folder;
        auto reader = rampReader(folder, 1000);
        ASSERT_TRUE(reader);
        reader->setNumberOfLoops(c.loops);
        std::vector<int16_t> out(5000);
        EXPECT_EQ(reader->read(out.data(), 5000), c.frames);
        EXPECT_TRUE(reader->ended());
        EXPECT_FALSE(reader->failed());
        // Once ended, reads return 0 until rewind, which must restore the full count of passes.
        EXPECT_EQ(reader->read(out.data(), 5000), 0);
        ASSERT_TRUE(reader->rewind());
        EXPECT_EQ(reader->read(out.data(), 5000), c.frames);
    }
}

TEST(AudioLoopReader, AnEmptyFileLoopingForEverEnds) {
    TempFolder folder;
    auto reader = rampReader(folder, 0);
    ASSERT_TRUE(reader);
    reader->setNumberOfLoops(-1);
    int16_t out[64];
    // With nothing to read, an endless loop must end instead of returning 0 frames for ever
    // without ending.
    EXPECT_EQ(reader->read(out, 64), 0);
    EXPECT_TRUE(reader->ended());
}

// The players below run on OpenAL Soft's loopback device: nothing is heard and
// time advances only as the test renders.
class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // State left over from an earlier test would otherwise reach this one; TearDown resets it
        // again on the way out.
        host::ProcessState::resetAll();
        // Must come before any player is created, so every player opens the loopback device.
        host::AudioDevice::useLoopbackForTesting(true);
    }
    void TearDown() override { host::ProcessState::resetAll(); }

    // Renders in lockstep with the players until `done` (LoopbackPump).
    template <class Done> bool pump(Done done) { return host::testing::pumpLoopback(done); }

    TempFolder folder_;
};

// Counts finish callbacks and keeps the last ok flag and the thread it ran on, so a test can check
// the callback came once and on the test's own thread.
struct FinishCounter : host::AudioPlayerDelegate {
    int finished = 0;
    bool successfully = false;
    std::thread::id thread;
    void audioPlayerDidFinishPlaying(host::AudioPlayer*, bool ok) override {
        ++finished;
        successfully = ok;
        thread = std::this_thread::get_id();
    }
};

TEST_F(AudioPlayerTest, FinishIsToldOnceOnTheMainLoop) {
    const std::string path = folder_ / "short.wav";
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.1));
    auto player = host::AudioPlayer::create(path);
    ASSERT_TRUE(player);
    FinishCounter counter;
    player->setDelegate(&counter);
    // 0.1 s at 44100 Hz, to within 1 ms.
    EXPECT_NEAR(player->duration(), 0.1, 1e-3);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(pump([&] { return counter.finished > 0; }));
    EXPECT_TRUE(counter.successfully);
    // The callback must run on the thread that calls pump, which stands in for the main loop, and
    // not on a rendering thread.
    EXPECT_EQ(counter.thread, std::this_thread::get_id());
    EXPECT_FALSE(player->isPlaying());
    // A player that has finished goes back to the start.
    EXPECT_EQ(player->currentTime(), 0.0);
    int more = 0;
    // Each pump step renders about 23 ms, so 50 steps give the player room to report a second,
    // unwanted finish.
    ASSERT_TRUE(pump([&] { return ++more > 50; })); // over a second more of sound
    EXPECT_EQ(counter.finished, 1);
}

TEST_F(AudioPlayerTest, PausedPlayerKeepsItsPositionAndLoopingNeverFinishes) {
    const std::string path = folder_ / "loop.wav";
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.05));
    auto player = host::AudioPlayer::create(path);
    ASSERT_TRUE(player);
    FinishCounter counter;
    player->setDelegate(&counter);
    player->setNumberOfLoops(-1);
    player->play();
    int rendered = 0;
    ASSERT_TRUE(pump([&] { return ++rendered > 100; })); // 2.3 s of sound, 46 passes
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(counter.finished, 0);
    // The 20 steps after pause let sound already queued drain before the position is read.
    player->pause();
    ASSERT_TRUE(pump([&] { return ++rendered > 120; }));
    const double paused = player->currentTime();
    ASSERT_TRUE(pump([&] { return ++rendered > 140; }));
    // A paused player's position must not move while more is rendered.
    EXPECT_EQ(player->currentTime(), paused);
    // After 46 passes, the position is an offset inside the current pass, so it stays below the
    // file's 0.05 s.
    EXPECT_LT(paused, 0.05);
    // Setting the time takes effect at once, even while paused.
    player->setCurrentTime(0.0);
    EXPECT_EQ(player->currentTime(), 0.0);
}

TEST_F(AudioPlayerTest, NoPlayerWithoutADeviceOrAReadableFile) {
    const std::string path = folder_ / "tone.wav";
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.05));
    std::string error;
    // The same error string is written by both creates, so each check reads only the latest
    // reason.
    EXPECT_FALSE(host::AudioPlayer::create(folder_ / "missing.mp3", &error));
    EXPECT_EQ(error, "not found");
    host::AudioDevice::failOpenForTesting(true);
    EXPECT_FALSE(host::AudioPlayer::create(path, &error));
    // Switched off right after the one create, so the failing open affects nothing else.
    host::AudioDevice::failOpenForTesting(false);
    EXPECT_EQ(error, "no sound device");
    // A failed open must not leave the device open.
    EXPECT_FALSE(host::AudioDevice::isOpen());
}

// One object is delegate to both players and to the session, so all events land in a single list
// in the order they happened.
struct InterruptionRecorder : host::AudioPlayerDelegate, host::AudioSessionDelegate {
    std::vector<std::string> events;
    void audioPlayerDidFinishPlaying(host::AudioPlayer*, bool) override {}
    void audioPlayerBeginInterruption(host::AudioPlayer*) override { events.push_back("player begin"); }
    void audioPlayerEndInterruption(host::AudioPlayer*) override { events.push_back("player end"); }
    void beginInterruption() override { events.push_back("session begin"); }
    void endInterruption() override { events.push_back("session end"); }
};

TEST_F(AudioPlayerTest, InterruptionPausesOnlyPlayingPlayersAndTellsThemAtTheEnd) {
    const std::string path = folder_ / "tone.wav";
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.05));
    auto playing = host::AudioPlayer::create(path);
    // The idle player is never played, so it must get neither interruption call, which is why the
    // expected list holds one player pair.
    auto idle = host::AudioPlayer::create(path);
    ASSERT_TRUE(playing && idle);
    InterruptionRecorder recorder;
    playing->setDelegate(&recorder);
    idle->setDelegate(&recorder);
    host::AudioSession& session = host::AudioSession::shared();
    session.setDelegate(&recorder);
    playing->setNumberOfLoops(-1);
    playing->play();
    // Begin and end are each called twice, yet each event must appear once. At the start the
    // player is told before the session; at the end the session is told before the player.
    session.beginInterruption();
    session.beginInterruption();
    EXPECT_FALSE(playing->isPlaying());
    session.endInterruption();
    session.endInterruption();
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"player begin", "session begin", "session end", "player end"}));
    // The recorder lives only in this test, while the shared session outlives it.
    session.setDelegate(nullptr);
}

} // namespace
