/*
 * Tests AEFloatInterpolator curves and the property modifiers built on them. A modifier maps a
 * progress value through a curve from its start value to its end value and writes the result into
 * one property of its target: a sound source's gain, pan or pitch, the engine's master gain, or a
 * long audio source's volume. If asked to, a modifier also stops its target once progress reaches
 * the end. The tests also check that a modifier keeps its source target alive, lets go of an
 * engine or music target that is destroyed, and is not created for a null target.
 */
#include "ember/audio/ios/AEPropertyModifier.h"

#include "ember/audio/ios/AEBufferManager.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/ember/audio/AudioTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace audio_testing;

TEST(AEFloatInterpolatorTest, CurvesFromStartToEnd) {
    struct Case {
        int type;
        float start, end, t, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Linear from 1 to 0 gives 0.75 at t 0.25 and clamps to the end, 0, at t 1.5 or NaN. Smooth at
    // 0.25 gives 0.15625, which matches 3t^2 - 2t^3 (0.1875 - 0.03125). Exponential at 0.5 gives
    // 0.03125 falling, but 0.001 less rising. The unknown type 9 gives 0 before the end and the
    // end value at t 1.
    const Case cases[] = {
        {AEInterpolationTypeLinear, 1, 0, 0.25f, 0.75f},
        {AEInterpolationTypeLinear, 1, 0, 1.0f, 0.0f},
        {AEInterpolationTypeLinear, 1, 0, 1.5f, 0.0f},
        {AEInterpolationTypeLinear, 1, 0, nan, 0.0f},
        {AEInterpolationTypeSmooth, 0, 1, 0.5f, 0.5f},
        {AEInterpolationTypeSmooth, 0, 1, 0.25f, 0.15625f},
        {AEInterpolationTypeExponential, 0, 1, 0.0f, 0.0f},
        {AEInterpolationTypeExponential, 0, 1, 0.5f, 0.03125f - 0.001f},
        {AEInterpolationTypeExponential, 0, 1, 1.0f, 1.0f},
        {AEInterpolationTypeExponential, 1, 0, 0.5f, 0.03125f},
        {AEInterpolationTypeExponential, 1, 0, 0.0f, 1.0f},
        {9, 2, 5, 0.5f, 0.0f},
        {9, 2, 5, 1.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " " << c.start << "->" << c.end << " t " << c.t);
        const AEFloatInterpolator curve(c.type, c.start, c.end);
        // Every case must match to within 1e-6.
        EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-6f);
    }
}

TEST(AEFloatInterpolatorTest, ARisingExponentialNeverDipsBelowItsStart) {
    // The curve's offset would give about -0.001 x the range just after 0.
    const AEFloatInterpolator up(AEInterpolationTypeExponential, 0.0f, 1.0f);
    for (float t : {1e-6f, 0.001f, 0.003f})
        EXPECT_GE(up.interpolate(t), 0.0f) << t;
    // By t 0.01 the rising curve must be above its start, not just level with it.
    EXPECT_GT(up.interpolate(0.01f), 0.0f);
}

class AEPropertyModifierTest : public LoopbackAudioTest {
protected:
    void SetUp() override {
        LoopbackAudioTest::SetUp();
        engine_ = std::make_unique<AESoundEngine>();
        buffers_ = std::make_unique<AEBufferManager>(engine_.get());
        // soundId_ is the buffer id of a 1 s tone, loaded into engine_ through buffers_.
        soundId_ = buffers_->bufferForFile(tone("a.wav", 1.0), true);
    }
    void TearDown() override {
        // The pool is cleared first, and buffers_, which was built on engine_, is destroyed before
        // it.
        ember::PoolManager::getInstance()->getCurrentPool()->clear();
        buffers_.reset();
        engine_.reset();
        LoopbackAudioTest::TearDown();
    }
    // A null source fails the test through EXPECT but is still returned, so callers assert on it
    // themselves.
    AESoundSource* playingSource() {
        AESoundSource* source = engine_->soundSourceForSound(soundId_, 0);
        EXPECT_NE(source, nullptr);
        if (source) {
            EXPECT_TRUE(source->play());
        }
        return source;
    }

    std::unique_ptr<AESoundEngine> engine_;
    std::unique_ptr<AEBufferManager> buffers_;
    int soundId_ = -1;
};

TEST_F(AEPropertyModifierTest, AFaderStepsTheGainAndStopsTheSourceWhenAsked) {
    AESoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    AESoundSourceFader* fader = AESoundSourceFader::create(source, AEInterpolationTypeLinear, 1.0f, 0.0f);
    ASSERT_NE(fader, nullptr);
    fader->setStopTargetWhenComplete(true);
    // Linear from 1 to 0 at 0.25 sets gain 0.75, and the source keeps playing.
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    EXPECT_FLOAT_EQ(fader->targetProperty(), 0.75f);
    EXPECT_TRUE(source->isPlaying());
    // At the end the gain is 0, and because a stop was asked for, the source stops.
    fader->modify(1.0f);
    EXPECT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AEPropertyModifierTest, EachModifierDrivesItsOwnPropertyAndStop) {
    AESoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    AELongAudioSource music;
    music.play();

    AESoundSourcePanner* panner = AESoundSourcePanner::create(source, AEInterpolationTypeLinear, -1.0f, 1.0f);
    // -1 + 0.75 x (1 - -1) = 0.5.
    panner->modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    AESoundSourcePitchBender* bender =
        AESoundSourcePitchBender::create(source, AEInterpolationTypeLinear, 1, 2);
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    bender->modify(1.0f); // no stop asked for
    EXPECT_FLOAT_EQ(source->pitch(), 2.0f);
    EXPECT_TRUE(source->isPlaying());

    AESoundEngineFader* master = AESoundEngineFader::create(engine_.get(), AEInterpolationTypeLinear, 1, 0);
    // A looping sound on the engine, which the master fader stops when it completes.
    const ALuint other = engine_->playSound(soundId_, 0, 1, 0, 1, true);
    master->modify(0.5f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.5f);
    master->setStopTargetWhenComplete(true);
    // Completing with stop set zeroes the master gain and stops the engine's sounds.
    master->modify(1.0f);
    EXPECT_EQ(engine_->masterGain(), 0.0f);
    ALint state = 0;
    alGetSourcei(other, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    AELongAudioSourceFader* volume = AELongAudioSourceFader::create(&music, AEInterpolationTypeLinear, 1, 0);
    volume->modify(0.5f);
    EXPECT_FLOAT_EQ(music.volume(), 0.5f);
    volume->setStopTargetWhenComplete(true);
    // Progress 2.0 is past the end: the volume clamps to 0, and the stop leaves the music paused.
    volume->modify(2.0f);
    EXPECT_EQ(music.volume(), 0.0f);
    EXPECT_TRUE(music.paused());
}

TEST_F(AEPropertyModifierTest, ChangedEndsMoveTheCurve) {
    AESoundSource* source = playingSource();
    AESoundSourceFader* fader = AESoundSourceFader::create(source, AEInterpolationTypeLinear, 1.0f, 0.0f);
    fader->setStartValue(0.5f);
    fader->setEndValue(1.0f);
    fader->setInterpolationType(AEInterpolationTypeSmooth);
    EXPECT_EQ(fader->interpolationType(), AEInterpolationTypeSmooth);
    // Smooth from 0.5 to 1 at t 0.5 lands halfway, on 0.75.
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    // Starting again resets every setting.
    fader->setStopTargetWhenComplete(true);
    // init starts over on the same source and clears the stop flag and the old ends.
    ASSERT_TRUE(fader->init(source, AEInterpolationTypeLinear, 0.0f, 0.5f));
    EXPECT_FALSE(fader->stopTargetWhenComplete());
    EXPECT_EQ(fader->startValue(), 0.0f);
    // Linear from 0 to 0.5 ends on 0.5, and because init cleared the stop flag the source keeps
    // playing.
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AEPropertyModifierTest, AFadeUpFromSilenceNeverAsksForANegativeGain) {
    AESoundSource* source = playingSource();
    AESoundSourceFader* fader =
        AESoundSourceFader::create(source, AEInterpolationTypeExponential, 0.0f, 1.0f);
    // The gain is set to 0.5 first, so reading 0 afterwards shows the modifier wrote a value
    // clamped to 0 and did not skip the write.
    source->setGain(0.5f);
    fader->modify(0.001f);
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
    EXPECT_EQ(source->gain(), 0.0f);
}

TEST_F(AEPropertyModifierTest, TheModifierKeepsItsSourceAlive) {
    AESoundSource* source = playingSource();
    AESoundSourceFader* fader = AESoundSourceFader::create(source, AEInterpolationTypeLinear, 1.0f, 0.0f);
    // The source's count is 2 while the fader exists; after the pool is cleared the source is
    // still the fader's target.
    fader->retain();
    EXPECT_EQ(source->getReferenceCount(), 2u);
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(fader->target(), source);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    // Re-initialising with the same source must not free it on the way.
    ASSERT_TRUE(fader->init(source, AEInterpolationTypeLinear, 1.0f, 0.0f));
    // Linear from 1 to 0 at 0.25 gives 0.75, so the re-initialised fader still drives the same
    // source.
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    fader->release();
}

TEST_F(AEPropertyModifierTest, AModifierOutlivesTheEngineAndMusicItDrove) {
    auto music = std::make_unique<AELongAudioSource>();
    AELongAudioSourceFader* volume =
        AELongAudioSourceFader::create(music.get(), AEInterpolationTypeLinear, 1, 0);
    AESoundEngineFader* master = AESoundEngineFader::create(engine_.get(), AEInterpolationTypeLinear, 1, 0);
    master->setStopTargetWhenComplete(true);
    volume->setStopTargetWhenComplete(true);
    // Once the engine and the music are destroyed, both faders report a null target.
    buffers_.reset();
    engine_.reset();
    music.reset();
    EXPECT_EQ(master->target(), nullptr);
    EXPECT_EQ(volume->target(), nullptr);
    // Modifying without a target still works out the value, 0 at the end, and touches nothing.
    master->modify(0.5f);
    master->modify(1.0f);
    volume->modify(1.0f);
    EXPECT_EQ(master->targetProperty(), 0.0f);
}

TEST_F(AEPropertyModifierTest, ANullTargetMakesNoModifier) {
    // Without a target, create returns null.
    EXPECT_EQ(AESoundSourceFader::create(nullptr, AEInterpolationTypeLinear, 0, 1), nullptr);
    EXPECT_EQ(AESoundEngineFader::create(nullptr, AEInterpolationTypeLinear, 0, 1), nullptr);
}

} // namespace
