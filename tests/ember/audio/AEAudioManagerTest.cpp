/*
 * Tests the shared AEAudioManager. The mode, together with whether other audio is playing, sets
 * the session category and decides whether background music may play. The tests also cover the
 * rules for loading, playing, pausing, resuming and stopping music, and how a session interruption
 * takes the OpenAL context away and gives it back, with activation retries paced by the run loop.
 * Other tests check the pause and resume on app resign and activate notifications, and the fatal
 * second allocation. Each test reaches the singleton through manager(), which creates it on first
 * use.
 */
#include "ember/audio/ios/AEAudioManager.h"

#include "ember/audio/ios/AESoundEngine.h"
#include "host/app/NotificationCenter.h"
#include "tests/ember/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace audio_testing;
using Category = host::AudioSession::Category;

class AEAudioManagerTest : public LoopbackAudioTest {
protected:
    // The first call creates the manager and announces it once; later calls return the same one.
    AEAudioManager* manager() { return AEAudioManager::sharedManager(); }
    AELongAudioSource* music() { return manager()->backgroundMusic(); }
    host::AudioSession& session() { return host::AudioSession::shared(); }
    // Retries are paced in run-loop passes, so tests count passes rather than waiting for real
    // time.
    void runLoop(int passes) {
        for (int i = 0; i < passes; ++i)
            host::RunLoop::main().runOnce();
    }
};

TEST_F(AEAudioManagerTest, TheModeDecidesTheCategoryAndWhetherMusicMayPlay) {
    struct Case {
        int mode;
        bool otherAudio;
        Category category;
        bool music;
    };
    // From the table: mode 0 is always Ambient with no music; mode 1 is SoloAmbient with music
    // either way; modes 2 and 7 are SoloAmbient with music when alone, but Ambient without music
    // when other audio plays; modes 3 and 4 give Playback and PlayAndRecord with music even while
    // other audio plays.
    const Case cases[] = {
        {0, false, Category::Ambient, false},    {0, true, Category::Ambient, false},
        {1, false, Category::SoloAmbient, true}, {1, true, Category::SoloAmbient, true},
        {2, false, Category::SoloAmbient, true}, {2, true, Category::Ambient, false},
        {3, true, Category::Playback, true},     {4, true, Category::PlayAndRecord, true},
        {7, false, Category::SoloAmbient, true}, {7, true, Category::Ambient, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " other " << c.otherAudio);
        // The other-audio flag is set first so that setMode sees it when it picks the category.
        session().setOtherAudioPlayingForTesting(c.otherAudio);
        manager()->setMode(c.mode);
        EXPECT_EQ(session().category(), c.category);
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.music);
    }
}

TEST_F(AEAudioManagerTest, CreationIsAnnouncedOnceInModeTwo) {
    int notices = 0;
    // The observer is registered before the first manager() call so that the creation notice is
    // counted.
    const auto token = host::NotificationCenter::defaultCenter().addObserver(
        "kAEN_AudioManagerInitialised", [&](const std::string&, void*) { ++notices; });
    EXPECT_EQ(AEAudioManager::sharedManagerState(), AEManagerUninitialised);
    manager();
    manager();
    // Two calls give one notice, because the manager is created only once.
    EXPECT_EQ(notices, 1);
    // A newly created manager is in mode 2.
    EXPECT_EQ(manager()->mode(), 2);
    EXPECT_EQ(AEAudioManager::sharedManagerState(), AEManagerInitialised);
    EXPECT_TRUE(manager()->soundEngine()->functioning());
    host::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AEAudioManagerTest, PreloadThenPlayStartsTheMusicLooping) {
    const std::string bg = tone("bg.wav", 0.3);
    manager()->preloadBackgroundMusic(bg);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->preloadBackgroundMusic(bg); // a second load stays silent
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // Passing true loops the music, which shows as a loop count of -1 on both the music and its
    // player.
    manager()->playBackgroundMusic(bg, true);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(music()->numberOfLoops(), -1);
    EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), -1);
}

TEST_F(AEAudioManagerTest, MusicThatCannotLoadIsNamedInTheLogWithTheReason) {
    // Each broken mp3 must give exactly one log line naming the path and the reason, and must
    // leave the music stopped.
    for (const BrokenSound& sound : brokenSounds(".mp3")) {
        SCOPED_TRACE(sound.path);
        const std::vector<std::string> lines =
            ember::test::captureLog([&] { manager()->playBackgroundMusic(sound.path, true); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("cannot load " + sound.path + ": "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(sound.reason), std::string::npos) << lines[0];
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    }
}

TEST_F(AEAudioManagerTest, MusicStaysOffWhenTheModeOrTheMuteSaysSo) {
    const std::string bg = tone("bg.wav", 0.3);
    // With other audio playing, the default mode 2 forbids music, so playing it does nothing.
    session().setOtherAudioPlayingForTesting(true);
    manager()->preloadBackgroundMusic(bg);
    manager()->playBackgroundMusic(bg, true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // Mode 1 would allow music, but mute still keeps it from playing.
    manager()->setMode(1);
    manager()->setMute(true);
    manager()->playBackgroundMusic(bg, true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(music()->audioSourcePlayer()->volume(), 0.0f); // loading kept the mute
    manager()->setMute(false);
    // Unmuting puts the player back at full volume.
    EXPECT_EQ(music()->audioSourcePlayer()->volume(), 1.0f);
}

TEST_F(AEAudioManagerTest, DisablingNeverStartsTheMusic) {
    const std::string bg = tone("bg.wav", 0.3);
    // Runs once from a preloaded but stopped state and once while the music plays.
    for (bool wasPlaying : {false, true}) {
        SCOPED_TRACE(wasPlaying);
        manager()->setEnabled(true);
        manager()->preloadBackgroundMusic(bg);
        if (wasPlaying) manager()->playBackgroundMusic(bg, true);
        manager()->setEnabled(false);
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
        // In both runs the player ends up at the start.
        EXPECT_EQ(music()->audioSourcePlayer()->currentTime(), 0.0);
        // Rewinding while disabled must not start the music.
        manager()->rewindBackgroundMusic();
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    }
}

TEST_F(AEAudioManagerTest, ResumePlaysOnAfterPauseButNotAfterStop) {
    const std::string bg = tone("bg.wav", 0.3);
    manager()->playBackgroundMusic(bg, true);
    manager()->pauseBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->resumeBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    manager()->stopBackgroundMusic();
    // After a stop there is nothing for resume to continue.
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(AEAudioManagerTest, AVolumeSetBeforeLoadingReachesThePlayer) {
    // The volume is set before any file is loaded; loading must pass it on to the new player.
    music()->setVolume(0.3f);
    manager()->preloadBackgroundMusic(tone("bg.wav", 0.3));
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.3f);
}

TEST_F(AEAudioManagerTest, TheCompletionListenerHearsTheEndOfMusicPlayedOnce) {
    int completions = 0;
    manager()->setBackgroundMusicCompletionListener([&] { ++completions; });
    // false plays the 0.1 s tone once, so it ends and the listener fires; pump waits for that.
    manager()->playBackgroundMusic(tone("bg.wav", 0.1), false);
    EXPECT_TRUE(pump([&] { return completions == 1; }));
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(AEAudioManagerTest, AnInterruptionTakesTheContextAwayAndItsEndGivesItBackAtOnce) {
    AESoundEngine* engine = manager()->soundEngine();
    // A second begin changes nothing: the session is deactivated only once.
    session().beginInterruption();
    session().beginInterruption();
    EXPECT_TRUE(manager()->interrupted());
    EXPECT_EQ(session().deactivations(), 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Every activation fails from here on, so the session never comes back in this test.
    session().failActivationsForTesting(100);
    session().endInterruption();
    session().endInterruption();
    // One attempt, no waiting: the context is back before the session is.
    EXPECT_EQ(session().activationAttempts(), 1);
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_FALSE(manager()->interrupted());
    // The other ten come from the run loop, 30 passes apart, then no more.
    runLoop(29);
    EXPECT_EQ(session().activationAttempts(), 1);
    runLoop(1);
    EXPECT_EQ(session().activationAttempts(), 2);
    // Twelve more intervals of 30 passes hold more than the 10 remaining retries: 1 + 10 = 11
    // attempts in all, then they stop.
    runLoop(30 * 12);
    EXPECT_EQ(session().activationAttempts(), 11);
    EXPECT_FALSE(session().isActive());
}

TEST_F(AEAudioManagerTest, RetriesStopOnceTheSessionIsActive) {
    manager();
    session().beginInterruption();
    // Two failures, then success: attempts 1 and 2 fail, the third activates the session, and no
    // more follow.
    session().failActivationsForTesting(2);
    session().endInterruption();
    runLoop(30 * 12);
    EXPECT_EQ(session().activationAttempts(), 3);
    EXPECT_TRUE(session().isActive());
}

TEST_F(AEAudioManagerTest, ANewInterruptionCancelsTheRetries) {
    manager();
    session().beginInterruption();
    session().failActivationsForTesting(100);
    session().endInterruption();
    // A new interruption before the first retry keeps attempts at 1 and leaves no context current.
    session().beginInterruption();
    runLoop(30 * 12);
    EXPECT_EQ(session().activationAttempts(), 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(AEAudioManagerTest, AnEffectPlayedDuringAnInterruptionEndsIt) {
    AESoundEngine* engine = manager()->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, tone("fx.wav", 0.1)));
    session().beginInterruption();
    // The first play during an interruption ends the interruption but gets no source; the context
    // is back for the next play.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kAESoundIdNoSource);
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, false)));
}

TEST_F(AEAudioManagerTest, MusicPausedByTheInterruptionComesBackButPausedMusicStaysPaused) {
    const std::string bg = tone("bg.wav", 0.3);
    manager()->playBackgroundMusic(bg, true);
    // Music that the interruption paused is playing again when the interruption ends.
    session().beginInterruption();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    session().endInterruption();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());

    // Music the caller paused stays paused across an interruption.
    manager()->pauseBackgroundMusic();
    session().beginInterruption();
    session().endInterruption();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(AEAudioManagerTest, ResigningWithPauseAndResumeStopsAndRestartsPlayingChannels) {
    // With pause-and-resume, resigning drops the category to Ambient and stops the music, and
    // becoming active restores both.
    manager()->setResignBehavior(AEResignPauseAndResume, true);
    manager()->playBackgroundMusic(tone("bg.wav", 0.3), true);
    host::NotificationCenter::defaultCenter().post("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(session().category(), Category::Ambient);
    host::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(session().category(), Category::SoloAmbient);
    // Terminating stops the music.
    host::NotificationCenter::defaultCenter().post("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

// The death-test block runs in a child process, so the failing device and the singleton do not
// reach other tests. Allocating a second manager there must abort with the singleton assertion
// message.
TEST(AEAudioManagerDeathTest, ASecondManagerIsFatal) {
    EXPECT_DEATH(
        {
            host::AudioDevice::failOpenForTesting(true);
            AEAudioManager::sharedManager();
            AEAudioManager::alloc(2);
        },
        "Assertion failure in \\+\\[AEAudioManager alloc\\], object AEAudioManager, file "
        "ember/audio/ios/AEAudioManager, line 318: "
        "Attempted to allocate a second instance of a singleton\\.");
}

} // namespace
