/*
 * Tests how AEAudioInterruptTargetGroup passes mute and enable switches to its children. Each
 * child that is added takes the group's current state at once. A later change reaches the children
 * in the order they were added, and only if the state really changes. Recorder writes every switch
 * into one shared log, so a test can compare the exact order of calls, and its after hook lets a
 * child act on the group in the middle of a broadcast. The fixture keeps the group alive with a
 * single explicit reference, so a child that releases it frees it.
 */
#include "ember/audio/ios/AEAudioInterruptTargetGroup.h"

#include "ember/audio/ios/AEBufferManager.h"
#include "ember/audio/ios/AESoundEngine.h"
#include "ember/audio/ios/AESoundSource.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/ember/audio/AudioTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace audio_testing;

// Records every switch it receives; may run a step of its own after one.
class Recorder : public AEAudioInterruptProtocol {
public:
    // log is borrowed, not owned: the vector must outlive the recorder, and every recorder in a
    // test writes to the same one.
    explicit Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    bool mute() const override { return mute_; }
    void setMute(bool mute) override {
        mute_ = mute;
        log_->push_back(name_ + (mute ? " mute" : " unmute"));
        // Runs after the log entry is written and only on mute switches, so a test can call back
        // into the group while the group is still broadcasting.
        if (after) after();
    }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        log_->push_back(name_ + (enabled ? " enable" : " disable"));
    }
    std::function<void()> after;

private:
    std::vector<std::string>* log_;
    std::string name_;
    bool mute_ = false;
    bool enabled_ = true;
};

class AEAudioInterruptTargetGroupTest : public ::testing::Test {
protected:
    // Each test starts with a group whose only reference belongs to the fixture.
    void SetUp() override {
        group_ = AEAudioInterruptTargetGroup::create();
        group_->retain();
        // Clearing the pool after the retain must leave the count at exactly 1, which the assert
        // checks; a test that releases the group then frees it.
        ember::PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(group_->getReferenceCount(), 1u);
    }
    void TearDown() override {
        // A test may already have released the group and set group_ to null.
        if (group_) group_->release();
        ember::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    AEAudioInterruptTargetGroup* group_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(AEAudioInterruptTargetGroupTest, ChildrenTakeTheGroupsStateAndFollowItsChanges) {
    Recorder a(&log_, "a"), b(&log_, "b");
    group_->setMute(true);
    // a joins a group that is already muted and is muted on joining.
    group_->addAudioInterruptTarget(&a);
    EXPECT_TRUE(a.mute());
    group_->addAudioInterruptTarget(&b);
    // Earlier entries are dropped so that only the broadcasts below are compared.
    log_.clear();
    group_->setMute(true); // unchanged: nothing is sent
    EXPECT_TRUE(log_.empty());
    group_->setMute(false);
    group_->setEnabled(false);
    // Each change reaches a and then b before the next change starts.
    EXPECT_EQ(log_, (std::vector<std::string>{"a unmute", "b unmute", "a disable", "b disable"}));
    EXPECT_FALSE(a.mute());
    EXPECT_FALSE(b.enabled());
}

TEST_F(AEAudioInterruptTargetGroupTest, RemovalIsByIdentity) {
    Recorder a(&log_, "a"), b(&log_, "b");
    group_->addAudioInterruptTarget(&a);
    group_->addAudioInterruptTarget(&b);
    // a is added a second time, yet one removal leaves only b, so a second add does not create a
    // second entry.
    group_->addAudioInterruptTarget(&a);
    group_->removeAudioInterruptTarget(&a);
    EXPECT_EQ(group_->childCount(), 1);
    log_.clear();
    group_->setMute(true);
    EXPECT_EQ(log_, (std::vector<std::string>{"b mute"}));
}

TEST_F(AEAudioInterruptTargetGroupTest, AChildThatIsDestroyedIsForgotten) {
    Recorder a(&log_, "a");
    auto gone = std::make_unique<Recorder>(&log_, "gone");
    group_->addAudioInterruptTarget(gone.get());
    group_->addAudioInterruptTarget(&a);
    // The recorder is destroyed while it is still a child; the group drops it by itself, so the
    // next broadcast logs only a and the count falls to 1.
    gone.reset();
    log_.clear();
    group_->setMute(true);
    EXPECT_EQ(log_, (std::vector<std::string>{"a mute"}));
    EXPECT_EQ(group_->childCount(), 1);
}

TEST_F(AEAudioInterruptTargetGroupTest, AChildMayRemoveOthersOrReleaseTheGroupWhileItIsCalled) {
    Recorder a(&log_, "a"), b(&log_, "b"), c(&log_, "c");
    group_->addAudioInterruptTarget(&a);
    group_->addAudioInterruptTarget(&b);
    group_->addAudioInterruptTarget(&c);
    // b has not been called yet when a removes it, so the broadcast must skip b.
    a.after = [&] { group_->removeAudioInterruptTarget(&b); };
    c.after = [&] {
        // This drops the last reference while the group is still going through its children; the
        // log shows the broadcast ends there.
        group_->release();
        group_ = nullptr;
    };
    log_.clear();
    group_->setMute(true); // c releases the last reference in its turn
    EXPECT_EQ(log_, (std::vector<std::string>{"a mute", "c mute"}));
    EXPECT_EQ(group_, nullptr);
}

class AEAudioInterruptTargetGroupSoundTest : public LoopbackAudioTest {};

TEST_F(AEAudioInterruptTargetGroupSoundTest, GroupsRealSoundsAndKeepsCountedOnesAlive) {
    auto engine = std::make_unique<AESoundEngine>();
    auto buffers = std::make_unique<AEBufferManager>(engine.get());
    const int id = buffers->bufferForFile(tone("a.wav", 1.0), true);
    AEAudioInterruptTargetGroup* group = AEAudioInterruptTargetGroup::create();
    group->retain();
    AESoundSource* source = engine->soundSourceForSound(id, 0);
    ASSERT_NE(source, nullptr);
    // A sound source and the engine are both interrupt targets and can share one group.
    group->addAudioInterruptTarget(source);
    group->addAudioInterruptTarget(engine.get());
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(source->getReferenceCount(), 1u); // the group's
    ASSERT_TRUE(source->play());

    group->setMute(true);
    EXPECT_TRUE(engine->mute());
    ALfloat listenerGain = 1.0f;
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_EQ(listenerGain, 0.0f);
    EXPECT_TRUE(source->mute());
    group->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    // Once disabled, the source refuses to play and the engine refuses every new sound.
    EXPECT_FALSE(source->play());
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, false), kAESoundIdRefused);

    // Only the source gets the re-enable; the engine was removed first and stays disabled.
    group->removeAudioInterruptTarget(engine.get());
    group->setEnabled(true);
    EXPECT_TRUE(source->play());
    EXPECT_FALSE(engine->enabled());

    buffers.reset();
    engine.reset();
    group->setMute(false); // the engine is gone; the source only detached
    // Releasing the group also drops the only reference to the source.
    group->release();
}

} // namespace
