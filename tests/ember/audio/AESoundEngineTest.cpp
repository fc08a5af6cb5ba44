/*
 * Tests AESoundEngine through the SoundEngineTest fixture, with AEBufferManager assigning buffer
 * ids to files. The tests cover the ids playSound returns, its two refusal codes, source stealing
 * and non-interruptible groups, retained source handles, buffer table growth and id reuse, load
 * failures and their log lines, file formats, mute and gain, pause and resume, background loading
 * and teardown. kAESoundIdRefused comes back when the sound or its settings are not accepted, and
 * kAESoundIdNoSource when no source can be used. Some tests destroy the fixture's engine and build
 * one without a device to check that calls are refused quietly.
 */
#include "ember/audio/ios/AESoundEngine.h"

#include "ember/audio/ios/AEAsynchBufferLoader.h"
#include "ember/audio/ios/AEBufferManager.h"
#include "ember/audio/ios/AESoundSource.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "host/app/NotificationCenter.h"
#include "tests/ember/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <set>

namespace {

using namespace audio_testing;

class AESoundEngineTest : public SoundEngineTest {
protected:
    // Reads the OpenAL playback state of a source.
    ALint state(ALuint source) {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }
};

// The engine starts with 32 sources in one group and 64 buffer slots, with its context current.
TEST_F(AESoundEngineTest, StartsWith32SourcesOneGroupAndAWorkingGain) {
    EXPECT_TRUE(engine_->functioning());
    EXPECT_EQ(engine_->sourceTotal(), 32);
    EXPECT_EQ(engine_->sourceGroupTotal(), 1);
    EXPECT_EQ(engine_->bufferTotal(), 64);
    EXPECT_TRUE(engine_->getGainWorks());
    EXPECT_EQ(alcGetCurrentContext(), engine_->openALContext());
}

TEST_F(AESoundEngineTest, PlayingAnswersTheSourceOrWhyNot) {
    const int id = buffers_->bufferForFile(tone("a.wav", 0.2), true);
    // The first file loaded gets id 0.
    ASSERT_EQ(id, 0);
    const ALuint played = engine_->playSound(id, 0, 1, 0, 1, false);
    EXPECT_TRUE(alIsSource(played));
    EXPECT_EQ(state(played), AL_PLAYING);

    EXPECT_EQ(engine_->playSound(5, 0, 1, 0, 1, false), kAESoundIdRefused);   // not loaded
    EXPECT_EQ(engine_->playSound(999, 0, 1, 0, 1, false), kAESoundIdRefused); // outside the table
    EXPECT_EQ(engine_->playSound(id, 3, 1, 0, 1, false), kAESoundIdNoSource); // no such group
    // After setSourceGroupEnabled(0, true), group 0 refuses every play and its playing source is
    // stopped.
    engine_->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine_->sourceGroupEnabled(0));
    EXPECT_EQ(engine_->playSound(id, 0, 1, 0, 1, false), kAESoundIdRefused);
    EXPECT_EQ(state(played), AL_STOPPED);
    engine_->setSourceGroupEnabled(0, false);
    // Disabling the whole engine also refuses plays, even with the group set back.
    engine_->setEnabled(false);
    EXPECT_EQ(engine_->playSound(id, 0, 1, 0, 1, false), kAESoundIdRefused);
}

// OpenAL refuses these values and the source would keep the last effect's.
TEST_F(AESoundEngineTest, AnEffectWithAValueOpenALRefusesIsRefusedAndCutsNothingOff) {
    const float nan = std::nanf("");
    const int id = buffers_->bufferForFile(tone("a.wav", 1.0), true);
    engine_->defineSourceGroups({1}); // one source, so a refusal would reuse it
    const ALuint first = engine_->playSound(id, 0, 0.5f, 0.5f, 0.25f, true);
    ASSERT_TRUE(alIsSource(first));
    struct Case {
        float pitch, pan, gain;
    };
    // Each case holds one value that OpenAL would reject: a NaN or negative pitch, a NaN or
    // infinite pan, or a NaN gain.
    for (const Case& c :
         {Case{nan, 0, 1}, Case{-1, 0, 1}, Case{1, nan, 1}, Case{1, INFINITY, 1}, Case{1, 0, nan}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.pan << " " << c.gain);
        EXPECT_EQ(engine_->playSound(id, 0, c.pitch, c.pan, c.gain, false), kAESoundIdRefused);
        // The first sound keeps playing with its own pitch of 0.5, so the refused play changed
        // nothing.
        EXPECT_EQ(state(first), AL_PLAYING);
        ALfloat pitch = 0;
        alGetSourcef(first, AL_PITCH, &pitch);
        EXPECT_EQ(pitch, 0.5f);
    }
    // Below the range, a gain is silence.
    const ALuint quiet = engine_->playSound(id, 0, 1, 0, -0.5f, false);
    // The only source is reused, its gain clamped to 0 and its pitch set to the new 1.
    ASSERT_EQ(quiet, first);
    ALfloat gain = -1, pitch = 0;
    alGetSourcef(quiet, AL_GAIN, &gain);
    alGetSourcef(quiet, AL_PITCH, &pitch);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(pitch, 1.0f);
}

TEST_F(AESoundEngineTest, WithoutADeviceEverythingIsRefusedQuietly) {
    // The fixture's buffer manager and engine are destroyed first, so that opening the device
    // fails for the new engine.
    buffers_.reset();
    engine_.reset();
    host::AudioDevice::failOpenForTesting(true);
    AESoundEngine engine;
    EXPECT_FALSE(engine.functioning());
    EXPECT_FALSE(engine.loadBuffer(0, tone("a.wav", 0.1)));
    EXPECT_EQ(engine.playSound(0, 0, 1, 0, 1, false), kAESoundIdRefused);
    // Without a device, these calls just return.
    engine.stopAllSounds();
    engine.pauseSound(1);
    engine.resumeSound(1);
    EXPECT_EQ(engine.soundSourceForSound(0, 0), nullptr);
}

TEST_F(AESoundEngineTest, TheThirtyThirdEffectTakesTheFirstSource) {
    const int id = buffers_->bufferForFile(tone("a.wav", 1.0), true);
    std::vector<ALuint> ids;
    for (int i = 0; i < 33; ++i)
        ids.push_back(engine_->playSound(id, 0, 1, 0, 1, true));
    // The first 32 plays take 32 different sources; the 33rd takes the first one back, and that
    // source is playing the new sound.
    EXPECT_EQ(std::set<ALuint>(ids.begin(), ids.begin() + 32).size(), 32u);
    EXPECT_EQ(ids[32], ids[0]);
    EXPECT_EQ(state(ids[0]), AL_PLAYING);
}

TEST_F(AESoundEngineTest, ANonInterruptibleGroupAnswersNoSourceWhileAllPlay) {
    const int id = buffers_->bufferForFile(tone("a.wav", 1.0), true);
    // With the group non-interruptible, a busy group gives no source instead of taking a playing
    // one.
    engine_->setSourceGroupNonInterruptible(0, true);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(alIsSource(engine_->playSound(id, 0, 1, 0, 1, true)));
    // All 32 sources are playing, so the 33rd play is refused with no source.
    EXPECT_EQ(engine_->playSound(id, 0, 1, 0, 1, true), kAESoundIdNoSource);
    engine_->stopAllSounds();
    EXPECT_TRUE(alIsSource(engine_->playSound(id, 0, 1, 0, 1, true)));
}

TEST_F(AESoundEngineTest, AHandleKeepsItsSourceUntilReleased) {
    const int id = buffers_->bufferForFile(tone("a.wav", 0.2), true);
    AESoundSource* handle = engine_->soundSourceForSound(id, 0);
    ASSERT_NE(handle, nullptr);
    // The retain keeps the handle alive after the pool is cleared.
    handle->retain();
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    // None of 64 plays lands on the held source, so a handle keeps its source to itself.
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(engine_->playSound(id, 0, 1, 0, 1, false), handle->sourceId());
    EXPECT_FLOAT_EQ(handle->gain(), 1.0f);
    // Muting does not change the reported gain, and a gain set while muted is the one in effect
    // after unmuting.
    handle->setMute(true);
    EXPECT_FLOAT_EQ(handle->gain(), 1.0f);
    handle->setGain(0.25f);
    handle->setMute(false);
    EXPECT_FLOAT_EQ(handle->gain(), 0.25f);
    EXPECT_NEAR(handle->durationInSeconds(), 0.2f, 1e-4);
    EXPECT_TRUE(handle->play());
    const ALuint kept = handle->sourceId();
    // Once released, the source goes back to the engine: one play on each of the 32 sources
    // reaches it.
    handle->release();
    std::set<ALuint> seen;
    for (int i = 0; i < 32; ++i)
        seen.insert(engine_->playSound(id, 0, 1, 0, 1, false));
    EXPECT_EQ(seen.count(kept), 1u);
}

TEST_F(AESoundEngineTest, TheSixtyFifthFileGrowsTheTableAndFreedIdsComeBackFirst) {
    std::vector<std::string> files;
    for (int i = 0; i < 66; ++i)
        files.push_back(tone("t" + std::to_string(i) + ".wav", 0.01));
    // 65 files are loaded, one more than the table holds.
    for (int i = 0; i < 65; ++i)
        ASSERT_EQ(buffers_->bufferForFile(files[i], true), i);
    // The 65th file grows the table from 64 slots to 80.
    EXPECT_EQ(engine_->bufferTotal(), 80);
    EXPECT_TRUE(engine_->validateBufferId(64));
    // Freeing ids 3 and then 7 leaves slot 3 in state 0.
    buffers_->releaseBufferForFile(files[3]);
    buffers_->releaseBufferForFile(files[7]);
    EXPECT_EQ(engine_->bufferState(3), 0);
    // The id freed last comes back first: the new file gets 7 and file 3 gets 3 back, while a file
    // that is still loaded keeps its id 0.
    EXPECT_EQ(buffers_->bufferForFile(files[65], true), 7);
    EXPECT_EQ(buffers_->bufferForFile(files[3], true), 3);
    EXPECT_EQ(buffers_->bufferForFile(files[0], false), 0);
}

TEST_F(AESoundEngineTest, AFileThatCannotBeReadIsRefusedEveryTimeAndKeepsNoId) {
    const std::string missing = folder_ / "missing.wav";
    // A missing file gives -1 and leaves slot 0 in state 2, as failed loads do in these tests;
    // retrying gives -1 again, and the next good file still gets id 0.
    EXPECT_EQ(buffers_->bufferForFile(missing, true), -1);
    EXPECT_EQ(engine_->bufferState(0), 2);
    EXPECT_EQ(buffers_->bufferForFile(missing, true), -1);
    EXPECT_EQ(buffers_->bufferForFile(missing, false), -1);
    EXPECT_EQ(buffers_->bufferForFile(tone("a.wav", 0.1), true), 0);
}

TEST_F(AESoundEngineTest, AnEffectThatCannotLoadIsNamedInTheLogWithTheReason) {
    // Every broken file, WAV or mp3, must give exactly one log line with its path and the reason.
    for (const char* extension : {".wav", ".mp3"}) {
        for (const BrokenSound& sound : brokenSounds(extension)) {
            SCOPED_TRACE(sound.path);
            const std::vector<std::string> lines =
                ember::test::captureLog([&] { EXPECT_EQ(buffers_->bufferForFile(sound.path, true), -1); });
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("cannot load " + sound.path + ": "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(sound.reason), std::string::npos) << lines[0];
        }
    }
}

// Played again and again, a file that cannot load is read and reported once;
// once it changes it is read again, and loads when it is whole.
TEST_F(AESoundEngineTest, AFileThatCannotLoadIsReportedOnceUntilItChanges) {
    // Five tries at the same broken file give only one log line.
    for (const BrokenSound& sound : brokenSounds(".mp3")) {
        SCOPED_TRACE(sound.path);
        const std::vector<std::string> lines = ember::test::captureLog([&] {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(buffers_->bufferForFile(sound.path, true), -1);
        });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("cannot load " + sound.path + ": "), std::string::npos) << lines[0];
        EXPECT_EQ(engine_->bufferState(0), 2);
    }
    const std::string path = folder_ / "garbage.mp3";
    // Writing new content into the file counts as a change, so it is read and reported again.
    ASSERT_TRUE(host::testing::writeFixture(path, "Still no sound."));
    EXPECT_EQ(ember::test::captureLog([&] { EXPECT_EQ(buffers_->bufferForFile(path, true), -1); }).size(),
              1u);
    // After a whole mp3 is moved into its place, the file loads into id 0 with state 1.
    ASSERT_EQ(std::rename(tone("whole.mp3", 0.1, kMp3).c_str(), path.c_str()), 0);
    EXPECT_EQ(buffers_->bufferForFile(path, true), 0);
    EXPECT_EQ(engine_->bufferState(0), 1);
}

// Silent for want of a device, the engine still reads each effect it is asked
// for, once until the file changes, so that a broken one is named as with a
// device; a whole one is refused quietly.
TEST_F(AESoundEngineTest, WithoutADeviceABrokenEffectIsStillNamedOnce) {
    buffers_.reset();
    engine_.reset();
    host::AudioDevice::failOpenForTesting(true);
    // The buffer manager still hands files to the engine that has no device.
    AESoundEngine engine;
    AEBufferManager buffers(&engine);
    for (const char* extension : {".wav", ".mp3"}) {
        for (const BrokenSound& sound : brokenSounds(extension)) {
            SCOPED_TRACE(sound.path);
            const std::vector<std::string> lines = ember::test::captureLog([&] {
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(buffers.bufferForFile(sound.path, true), -1);
            });
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("AESoundEngine: cannot load " + sound.path + ": "), std::string::npos)
                << lines[0];
            EXPECT_NE(lines[0].find(sound.reason), std::string::npos) << lines[0];
        }
    }
    // A file that can be read still gets -1 without a device, and nothing is logged for it.
    const std::string fine = tone("fine.wav", 0.1);
    EXPECT_EQ(ember::test::captureLog([&] { EXPECT_EQ(buffers.bufferForFile(fine, true), -1); }),
              std::vector<std::string>{});
}

// One file to write and what loading it must give. alFormat is the OpenAL format the buffer must
// end up with, and the test checks its channel count and bit depth.
struct FormatCase {
    const char* file;
    int format;
    int channels;
    bool loads;
    ALenum alFormat;
    float factor; // duration = factor * size / rate
};

class AESoundEngineFormatTest : public AESoundEngineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AESoundEngineFormatTest, LoadsIntoTheRightFormat) {
    const FormatCase& c = GetParam();
    // Every file is a 0.1 s tone at 22050 Hz.
    const std::string path = tone(c.file, 0.1, c.format, c.channels, 22050);
    const int id = buffers_->bufferForFile(path, true);
    if (!c.loads) {
        EXPECT_EQ(id, -1);
        EXPECT_EQ(engine_->bufferState(0), 2);
        return;
    }
    ASSERT_EQ(id, 0);
    const ALsizei size = engine_->bufferSizeInBytes(id);
    EXPECT_EQ(engine_->bufferFrequencyInHertz(id), 22050);
    // factor is 1 over the bytes per frame: stereo 8-bit and mono 16-bit use 2 bytes, so 0.5, and
    // stereo 16-bit uses 4, so 0.25.
    EXPECT_FLOAT_EQ(engine_->bufferDurationInSeconds(id), c.factor * size / 22050.0f);
    ALint bits = 0, channels = 0;
    ALuint name = 0;
    const ALuint source = engine_->playSound(id, 0, 1, 0, 1, false);
    // Reads the buffer attached to the playing source and checks its layout.
    alGetSourcei(source, AL_BUFFER, reinterpret_cast<ALint*>(&name));
    alGetBufferi(name, AL_BITS, &bits);
    alGetBufferi(name, AL_CHANNELS, &channels);
    EXPECT_EQ(channels, c.alFormat == AL_FORMAT_STEREO8 || c.alFormat == AL_FORMAT_STEREO16 ? 2 : 1);
    EXPECT_EQ(bits, c.alFormat == AL_FORMAT_MONO8 || c.alFormat == AL_FORMAT_STEREO8 ? 8 : 16);
}

// A capitalised or missing extension still loads, but an mp3 named .wav, 24-bit PCM and three
// channels are refused.
INSTANTIATE_TEST_SUITE_P(
    Files, AESoundEngineFormatTest,
    ::testing::Values(FormatCase{"stereo8.wav", kWav8, 2, true, AL_FORMAT_STEREO8, 0.5f},
                      FormatCase{"mono16.WAV", kWav16, 1, true, AL_FORMAT_MONO16, 0.5f},
                      FormatCase{"noextension", kWav16, 2, true, AL_FORMAT_STEREO16, 0.25f},
                      FormatCase{"mono.mp3", kMp3, 1, true, AL_FORMAT_MONO16, 0.5f},
                      FormatCase{"mp3inside.wav", kMp3, 1, false, 0, 0},
                      FormatCase{"deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, false, 0, 0},
                      FormatCase{"three.wav", kWav16, 3, false, 0, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& param) {
        // gtest names allow only letters, digits and underscores, so every other character of the
        // file name becomes an underscore.
        std::string name = param.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(AESoundEngineTest, MutingKeepsTheGainToComeBackTo) {
    engine_->setMasterGain(0.4f);
    // Muting zeroes the listener gain, while masterGain still reports 0.4.
    engine_->setMute(true);
    ALfloat listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.4f);
    // A gain set while muted is not applied until the engine is unmuted, and then it is the gain
    // in effect.
    engine_->setMasterGain(0.2f);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine_->setMute(false);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.2f);
}

TEST_F(AESoundEngineTest, ResumeOnlyRestartsAPausedSource) {
    const int id = buffers_->bufferForFile(tone("a.wav", 1.0), true);
    const ALuint playing = engine_->playSound(id, 0, 1, 0, 1, true);
    const ALuint stopped = engine_->playSound(id, 0, 1, 0, 1, true);
    const ALuint paused = engine_->playSound(id, 0, 1, 0, 1, true);
    engine_->stopSound(stopped);
    engine_->pauseSound(paused);
    // Resume is called on all three sources, but only the paused one restarts.
    for (ALuint source : {playing, stopped, paused})
        engine_->resumeSound(source);
    EXPECT_EQ(state(playing), AL_PLAYING);
    EXPECT_EQ(state(stopped), AL_STOPPED);
    EXPECT_EQ(state(paused), AL_PLAYING);
    engine_->resumeSound(kAESoundIdNoSource); // not a source: nothing
    // Resuming a non-source leaves no OpenAL error behind.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(AESoundEngineTest, AnEffectWithoutAContextSaysSo) {
    const int id = buffers_->bufferForFile(tone("a.wav", 0.1), true);
    int notices = 0;
    const auto token = host::NotificationCenter::defaultCenter().addObserver(
        "kAEN_BadAlContext", [&](const std::string&, void*) { ++notices; });
    // With no current context, playSound gets no source and posts one kAEN_BadAlContext notice.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine_->playSound(id, 0, 1, 0, 1, false), kAESoundIdNoSource);
    EXPECT_EQ(notices, 1);
    host::NotificationCenter::defaultCenter().removeObserver(token);
    // The context is made current again for teardown.
    alcMakeContextCurrent(engine_->openALContext());
}

TEST_F(AESoundEngineTest, TeardownClosesItsContextAndTheDevice) {
    buffers_.reset();
    alcMakeContextCurrent(nullptr); // as an interruption leaves it
    engine_.reset();
    // Destroying the engine closes the device, and no context is left current.
    EXPECT_FALSE(host::AudioDevice::isOpen());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(AESoundEngineTest, LoadsInTheBackgroundAndAnnouncesTheEnd) {
    int notices = 0;
    const auto token = host::NotificationCenter::defaultCenter().addObserver(
        "kAEN_AsynchLoadComplete", [&](const std::string&, void*) { ++notices; });
    // Two files are queued for slots 0 and 1, and the second one is missing.
    engine_->loadBuffersAsynchronously({{tone("a.wav", 0.1), 0}, {folder_ / "missing.wav", 1}});
    engine_->waitForPendingLoad(1);
    // The good file ends in state 1 and the missing one in state 2; the completion notice arrives
    // while pump runs, and progress reads 1.
    EXPECT_EQ(engine_->bufferState(0), 1);
    EXPECT_EQ(engine_->bufferState(1), 2);
    EXPECT_TRUE(pump([&] { return notices == 1; }));
    EXPECT_FLOAT_EQ(engine_->asynchLoadProgress(), 1.0f);
    host::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
