/*
 * Checks how the audio-session interruption handler treats the OpenAL context, by firing the host
 * AudioSession's begin and end of an interruption over a loopback sound engine. The fixture
 * creates and retains one handler for each test and clears the static context the handler is given
 * afterwards. Each test sets a context or none, runs the interruption pair, and then reads the
 * current context, whether the session is active and how many activations it attempted.
 */
#include "ember/audio/ios/AudioEngineSessionHandler.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "host/audio/AudioSession.h"
#include "tests/ember/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace audio_testing;

class AudioEngineSessionHandlerTest : public SoundEngineTest {
protected:
    void SetUp() override {
        SoundEngineTest::SetUp();
        handler_ = AudioEngineSessionHandler::create();
        ASSERT_NE(handler_, nullptr);
        // The retain comes before the pool is cleared, so the clear on the next line cannot end
        // the handler while the test still uses it.
        handler_->retain();
        ember::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void TearDown() override {
        // This is null when a test has already released the handler itself, so the handler is not
        // released twice.
        if (handler_) handler_->release();
        // This is cleared before the base TearDown destroys the engine, so no later test finds
        // this engine's context still stored.
        AudioEngineSessionHandler::setOpenALContext(nullptr);
        SoundEngineTest::TearDown();
    }

    host::AudioSession& session() { return host::AudioSession::shared(); }

    AudioEngineSessionHandler* handler_ = nullptr;
};

TEST_F(AudioEngineSessionHandlerTest, TakesTheContextAwayAndGivesItsOwnBackWithTheSessionActive) {
    AudioEngineSessionHandler::setOpenALContext(engine_->openALContext());
    session().beginInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    session().endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), engine_->openALContext());
    EXPECT_TRUE(session().isActive());
    EXPECT_EQ(session().activationAttempts(), 1);
}

TEST_F(AudioEngineSessionHandlerTest, WithoutAContextOfItsOwnTheEndLeavesNone) {
    session().beginInterruption();
    session().endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(AudioEngineSessionHandlerTest, AFailedActivationIsLoggedWithItsCode) {
    session().failActivationsForTesting(1);
    session().beginInterruption();
    const std::vector<std::string> lines = ember::test::captureLog([&] { session().endInterruption(); });
    EXPECT_EQ(lines, std::vector<std::string>{"Error setting audio session active! " +
                                              std::to_string(host::AudioSession::kCannotActivate)});
    EXPECT_FALSE(session().isActive());
}

TEST_F(AudioEngineSessionHandlerTest, OnceReleasedItNoLongerListens) {
    handler_->release();
    handler_ = nullptr;
    session().beginInterruption();
    // The context is still current here, because a released handler no longer takes it away.
    EXPECT_EQ(alcGetCurrentContext(), engine_->openALContext());
    session().endInterruption();
    EXPECT_EQ(session().activationAttempts(), 0);
}

} // namespace
