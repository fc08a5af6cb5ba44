/*
 * Each test plays through the engine fixture, renders some lead-in frames and throws them away,
 * then measures the frames that follow with rms, peak or loudFrames. The measured level, side or
 * length is compared with the gain, pan or duration that was played. Lengths are counted in
 * frames: the tests expect a 0.2 s tone to give about 8820 loud frames, so 44100 frames a second.
 */
#include "ember/audio/ios/AESoundEngine.h"

#include "ember/audio/ios/AEBufferManager.h"
#include "tests/ember/audio/AudioTestSupport.h"

#include <memory>

// What the engine's operations do to the samples heard, rendered frame-exact
// through the loopback device.
namespace {

using namespace audio_testing;

class AESoundEngineOutputTest : public SoundEngineTest {
protected:
    // The length goes into the file name, so each length gets its own file, e.g. t1.000000.wav for
    // 1 s.
    int load(double seconds) {
        return buffers_->bufferForFile(tone("t" + std::to_string(seconds) + ".wav", seconds), true);
    }
};

TEST_F(AESoundEngineOutputTest, GainScalesTheSound) {
    const int id = load(1.0);
    const ALuint full = engine_->playSound(id, 0, 1, 0, 1.0f, true);
    // The lead-in frames are rendered and thrown away before measuring.
    render(2048);
    const double loud = rms(render(8820), 0);
    engine_->stopSound(full);
    engine_->playSound(id, 0, 1, 0, 0.5f, true);
    render(2048);
    const double half = rms(render(8820), 0);
    ASSERT_GT(loud, 0.05);
    // Half the gain must give half the RMS, to within 1%.
    EXPECT_NEAR(half / loud, 0.5, 0.01);
}

TEST_F(AESoundEngineOutputTest, PanMovesAMonoSoundToOneSide) {
    const int id = load(1.0);
    struct Case {
        float pan;
        int louder;
    };
    // Pan -1 must make channel 0 the louder one and pan 1 channel 1, by more than three times.
    for (const Case& c : {Case{-1.0f, 0}, Case{1.0f, 1}}) {
        SCOPED_TRACE(c.pan);
        const ALuint source = engine_->playSound(id, 0, 1, c.pan, 1, true);
        render(2048);
        const std::vector<float> out = render(8820);
        EXPECT_GT(rms(out, c.louder), 3 * rms(out, 1 - c.louder));
        engine_->stopSound(source);
        // Lets the stopped source fade out before the next case starts.
        render(2048);
    }
}

TEST_F(AESoundEngineOutputTest, DoublePitchHalvesTheLength) {
    const int id = load(0.2);
    engine_->playSound(id, 0, 1.0f, 0, 1, false);
    const int normal = loudFrames(render(22050));
    engine_->playSound(id, 0, 2.0f, 0, 1, false);
    const int fast = loudFrames(render(22050));
    // At pitch 2 the 0.2 s tone lasts half as many frames: about 8820 at normal pitch, 4410 at
    // double, within 64.
    EXPECT_NEAR(normal, 8820, 64);
    EXPECT_NEAR(fast, 4410, 64);
}

TEST_F(AESoundEngineOutputTest, PauseSilencesAndResumePlaysTheRest) {
    const int id = load(0.2);
    const ALuint source = engine_->playSound(id, 0, 1, 0, 1, false);
    // The first 4410 frames hold half of the 0.2 s tone.
    int heard = loudFrames(render(4410));
    engine_->pauseSound(source);
    const std::vector<float> paused = render(8820);
    // Only the short fade-out of the pause may sound.
    EXPECT_LT(loudFrames(paused), 256);
    // After the first 1024 frames the output must be exactly silent.
    EXPECT_EQ(peak(std::vector<float>(paused.begin() + 1024, paused.end())), 0.0f);
    heard += loudFrames(paused);
    engine_->resumeSound(source);
    heard += loudFrames(render(22050));
    // The frames heard before, during and after the pause must add up to the whole tone, 8820,
    // within 300.
    EXPECT_NEAR(heard, 8820, 300);
}

TEST_F(AESoundEngineOutputTest, StoppingMutingAndZeroVolumeAreSilent) {
    const int id = load(1.0);
    struct Case {
        const char* name;
        void (*silence)(AESoundEngine&, ALuint);
        void (*restore)(AESoundEngine&);
    };
    const Case cases[] = {
        {"stop all", [](AESoundEngine& e, ALuint) { e.stopAllSounds(); }, [](AESoundEngine&) {}},
        {"stop one", [](AESoundEngine& e, ALuint s) { e.stopSound(s); }, [](AESoundEngine&) {}},
        {"mute", [](AESoundEngine& e, ALuint) { e.setMute(true); },
         [](AESoundEngine& e) { e.setMute(false); }},
        {"volume 0", [](AESoundEngine& e, ALuint) { e.setMasterGain(0); },
         [](AESoundEngine& e) { e.setMasterGain(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ALuint source = engine_->playSound(id, 0, 1, 0, 1, true);
        EXPECT_GT(peak(render(4410)), 0.2f);
        c.silence(*engine_, source);
        render(1024); // the mixer's fade-out
        EXPECT_EQ(peak(render(4410)), 0.0f);
        c.restore(*engine_);
        // Stops everything and lets the fade-out pass, so each case starts from silence.
        engine_->stopAllSounds();
        render(1024);
    }
}

TEST_F(AESoundEngineOutputTest, UnmutingBringsTheSameLevelBack) {
    const int id = load(1.0);
    engine_->playSound(id, 0, 1, 0, 1, true);
    render(2048);
    const double before = rms(render(8820), 0);
    engine_->setMute(true);
    render(8820);
    engine_->setMute(false);
    render(2048);
    // After unmuting, the level must be within 1% of what it was before.
    EXPECT_NEAR(rms(render(8820), 0), before, before * 0.01);
}

TEST_F(AESoundEngineOutputTest, AStolenSourcePlaysTheNewSound) {
    const int longId = load(1.0);
    const ALuint first = engine_->playSound(longId, 0, 1, 0, 1, true);
    // 31 more silent, looping sounds fill all 32 sources, so the next play must take one; the
    // first source is the one taken.
    for (int i = 1; i < 32; ++i)
        engine_->playSound(longId, 0, 1, 0, 0.0f, true);
    const int shortId = load(0.05);
    ASSERT_EQ(engine_->playSound(shortId, 0, 1, 0, 1, false), first);
    // The loud looping sound is gone; the short one plays once and stops.
    const std::vector<float> out = render(22050);
    // 0.05 s is 2205 frames, heard once and then stopped.
    EXPECT_NEAR(loudFrames(out), 2205, 64);
    ALint state = 0;
    alGetSourcei(first, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

} // namespace
