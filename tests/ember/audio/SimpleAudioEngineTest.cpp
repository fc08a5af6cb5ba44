/*
 * Exercises the EmberAudio facade over the inner ::SimpleAudioEngine singleton on the loopback
 * device. The tests cover the lazy start, volume clamping, the loading and refusal of effects,
 * logging of files that are not found, running without a device, and shutting down with end().
 * Every call reaches the singleton through audio(). Results are read back from the inner engine's
 * buffer manager and sound engine, from OpenAL state, or from captured log and standard output.
 * end() tears the inner engine down, and the next call brings it up again.
 */
#include "ember/audio/SimpleAudioEngine.h"

#include "ember/audio/ios/AEBufferManager.h"
#include "ember/audio/ios/AESoundEngine.h"
#include "ember/audio/ios/SimpleAudioEngine_objc.h"
#include "host/app/NotificationCenter.h"
#include "tests/ember/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cmath>

namespace {

using namespace audio_testing;

class SimpleAudioEngineTest : public LoopbackAudioTest {
protected:
    EmberAudio::SimpleAudioEngine* audio() { return EmberAudio::SimpleAudioEngine::getInstance(); }
};

TEST_F(SimpleAudioEngineTest, TheFacadeAloneBringsNothingUp) {
    // getInstance alone must not create the inner engine or open the device; only the first call
    // that needs sound does that.
    audio();
    EXPECT_FALSE(::SimpleAudioEngine::exists());
    EXPECT_FALSE(host::AudioDevice::isOpen());
    audio()->stopAllEffects();
    EXPECT_TRUE(::SimpleAudioEngine::exists());
    EXPECT_TRUE(host::AudioDevice::isOpen());
}

TEST_F(SimpleAudioEngineTest, VolumesAreClampedToOne) {
    struct Case {
        float set;
        float got;
    };
    // Not a number leaves the volume as it was.
    for (const Case& c :
         {Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}, Case{0.25f, 0.25f}, Case{std::nanf(""), 0.25f}}) {
        // The cases run in order: the NaN case expects 0.25 because the case before it left that
        // value.
        audio()->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), c.got);
        // This starts at -1 so that a failed read cannot pass, since the effects volume is also
        // expected as the listener gain.
        ALfloat listener = -1;
        alGetListenerf(AL_GAIN, &listener);
        EXPECT_FLOAT_EQ(listener, c.got);
        audio()->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), c.got);
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayOnceLoadedAndRefuseWhatCannotBeRead) {
    const std::string click = tone("click.mp3", 0.1, kMp3);
    const std::string get = tone("get.wav", 0.1);
    const unsigned first = audio()->playEffect(click.c_str());
    EXPECT_TRUE(alIsSource(first));
    EXPECT_TRUE(alIsSource(audio()->playEffect(click.c_str())));
    EXPECT_TRUE(alIsSource(audio()->playEffect(get.c_str())));
    // Played twice, loaded once: the second file got the next id.
    AEBufferManager* buffers = ::SimpleAudioEngine::sharedEngine()->bufferManager();
    EXPECT_EQ(buffers->bufferForFile(click, false), 0);
    EXPECT_EQ(buffers->bufferForFile(get, false), 1);

    // A null name and an unreadable file both give the refusal value. The null calls after them
    // must return with no effect and start no music.
    EXPECT_EQ(audio()->playEffect(nullptr), 0x0FEEDBABu);
    EXPECT_EQ(audio()->playEffect("no-such-sound.wav"), 0x0FEEDBABu);
    audio()->preloadEffect(nullptr);
    audio()->unloadEffect(nullptr);
    audio()->preloadBackgroundMusic(nullptr);
    audio()->playBackgroundMusic(nullptr, true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

// The file lookup finds nothing under these names: each is said once, as the
// game asked for it, however often it is asked for.
TEST_F(SimpleAudioEngineTest, AFileThatIsNotFoundIsNamedOnceAsAskedFor) {
    // Three rounds over two names give exactly two lines, each with the name as it was passed. The
    // unload of a name that was never loaded and the null play add no lines.
    const std::vector<std::string> lines = ember::test::captureLog([&] {
        for (int i = 0; i < 3; ++i) {
            audio()->preloadEffect("sound/gone.wav");
            EXPECT_EQ(audio()->playEffect("sound/gone.wav"), 0x0FEEDBABu);
            audio()->preloadBackgroundMusic("sound/gone.mp3");
            audio()->playBackgroundMusic("sound/gone.mp3", true);
        }
        audio()->unloadEffect("sound/never.wav");
        audio()->playEffect(nullptr);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"SimpleAudioEngine: cannot load sound/gone.wav: not found",
                                               "SimpleAudioEngine: cannot load sound/gone.mp3: not found"}));
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, APreloadedEffectPlaysAtOnce) {
    const std::string fire = tone("fire.wav", 0.1);
    audio()->preloadEffect(fire.c_str());
    EXPECT_TRUE(alIsSource(audio()->playEffect(fire.c_str(), false, 1.0f, 0.0f, 1.0f)));
    // Unloading takes buffer 0 back to state 0.
    audio()->unloadEffect(fire.c_str());
    AESoundEngine* engine = ::SimpleAudioEngine::sharedEngine()->soundEngine();
    EXPECT_EQ(engine->bufferState(0), 0);
    audio()->preloadEffect((folder_ / "missing.wav").c_str());
    EXPECT_EQ(audio()->playEffect((folder_ / "missing.wav").c_str()), 0x0FEEDBABu);
}

TEST_F(SimpleAudioEngineTest, PreloadingAnEffectLoadsItOnTheSpotAndAnnouncesNothing) {
    int notices = 0;
    const auto token = host::NotificationCenter::defaultCenter().addObserver(
        "kAEN_AsynchLoadComplete", [&](const std::string&, void*) { ++notices; });
    const std::string fire = tone("fire.wav", 0.1);
    audio()->preloadEffect(fire.c_str());
    AESoundEngine* engine = ::SimpleAudioEngine::sharedEngine()->soundEngine();
    // These states are read right after each preload, with no wait: 1 for the loaded file and 2
    // for the missing one.
    EXPECT_EQ(engine->bufferState(0), 1);
    audio()->preloadEffect((folder_ / "missing.wav").c_str());
    EXPECT_EQ(engine->bufferState(1), 2);
    // Whatever a loader thread might still post arrives by the run loop.
    engine->waitForPendingLoad(0);
    engine->waitForPendingLoad(1);
    host::RunLoop::main().runOnce();
    EXPECT_EQ(notices, 0);
    host::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(SimpleAudioEngineTest, WithoutASoundDeviceEverythingIsSilentAndSafe) {
    host::AudioDevice::failOpenForTesting(true);
    const std::string fx = tone("fx.wav", 0.1);
    const std::string bg = tone("bg.wav", 0.1);
    ::testing::internal::CaptureStdout();
    audio()->stopAllEffects();
    EmberAudio::SimpleAudioEngine::end();
    audio()->preloadEffect(fx.c_str());
    EXPECT_EQ(audio()->playEffect(fx.c_str()), 0x0FEEDBABu);
    audio()->preloadBackgroundMusic(bg.c_str());
    audio()->playBackgroundMusic(bg.c_str(), true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    audio()->pauseBackgroundMusic();
    audio()->resumeBackgroundMusic();
    audio()->stopAllEffects();
    audio()->setEffectsVolume(0.5f);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string line = "no sound device, running silent";
    EXPECT_NE(log.find(line), std::string::npos);
    // find equals rfind only when the line occurs once, across both the bring-up at stopAllEffects
    // and the one after end().
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said once, however often audio comes up";

    // Back, then gone again: the new loss is said again.
    EmberAudio::SimpleAudioEngine::end();
    // Letting the device open once makes the next failing bring-up print the line again.
    host::AudioDevice::failOpenForTesting(false);
    audio()->stopAllEffects();
    EXPECT_TRUE(host::AudioDevice::isOpen());
    EmberAudio::SimpleAudioEngine::end();
    host::AudioDevice::failOpenForTesting(true);
    ::testing::internal::CaptureStdout();
    audio()->stopAllEffects();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(line), std::string::npos);
}

TEST_F(SimpleAudioEngineTest, EndClosesTheDeviceAndTheNextCallReopensIt) {
    audio()->playEffect(tone("fx.wav", 0.1).c_str());
    EmberAudio::SimpleAudioEngine::end();
    // end() also leaves no current OpenAL context; the play that follows reopens both and returns
    // a valid source.
    EXPECT_FALSE(host::AudioDevice::isOpen());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(alIsSource(audio()->playEffect(tone("fx2.wav", 0.1).c_str())));
}

TEST(SimpleAudioEngineDeathTest, ASecondAudioSingletonIsFatal) {
    // In the death child, device opens fail, sharedEngine makes the one instance, and a direct
    // alloc must then abort with this assertion text.
    EXPECT_DEATH(
        {
            host::AudioDevice::failOpenForTesting(true);
            ::SimpleAudioEngine::sharedEngine();
            ::SimpleAudioEngine::alloc();
        },
        "Assertion failure in \\+\\[SimpleAudioEngine alloc\\], object SimpleAudioEngine, file "
        "ember/audio/ios/SimpleAudioEngine_objc, line 47: "
        "Attempted to allocate a second instance of a singleton\\.");
}

} // namespace
