/*
 * Runs the process-wide audio manager under a recursive class lock. createShared builds the single
 * manager, on the caller's thread or on the initAsynchronously thread, records its state and
 * registers restoreFirstState with the process state. The manager maps an audio mode to a session
 * category and to whether music may play. It owns the sound engine and two long-sound channels,
 * and reacts to session interruptions, the bad OpenAL context notice and app resign and activate
 * notices. s_activationGeneration ties each delayed activation retry to the resume that scheduled
 * it.
 */
#include "ember/audio/ios/AEAudioManager.h"

#include "ember/audio/ios/AESoundEngine.h"
#include "host/app/Assertion.h"
#include "host/app/NotificationCenter.h"
#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioNotices.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <new>
#include <thread>

namespace {

// Recursive because initAsynchronously calls configure, and createShared calls alloc, while
// already holding it.
std::recursive_mutex s_classLock;
AEAudioManager* s_sharedManager = nullptr;
AEManagerState s_state = AEManagerUninitialised;
// Used only once s_configured is set; otherwise creation uses mode 2.
int s_configuredMode = AEAudioModeMusicUnlessOtherAudio;
bool s_configured = false;
// Joined by end before the manager is deleted.
std::thread s_asynchInitialiser;
// Advanced by every interruption and teardown, so that a retry scheduled
// before them finds itself out of date.
uint64_t s_activationGeneration = 0;

using Category = host::AudioSession::Category;

} // namespace

AEAudioManager* AEAudioManager::createShared(bool onMainThread) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedManager == nullptr) {
        // alloc takes the same recursive lock again, which is why that lock must be recursive.
        s_sharedManager = alloc(s_configured ? s_configuredMode : AEAudioModeMusicUnlessOtherAudio);
        s_state = AEManagerInitialised;
        host::ProcessState::add("ember.AEAudioManager", &AEAudioManager::restoreFirstState);
        // On the initialiser thread the notice is posted through the any-thread variant.
        if (onMainThread)
            host::postAudioNotice(host::audio_notice::kAudioManagerInitialised);
        else
            host::postAudioNoticeFromAnyThread(host::audio_notice::kAudioManagerInitialised);
    }
    return s_sharedManager;
}

AEAudioManager* AEAudioManager::sharedManager() {
    return createShared(true);
}

AEAudioManager* AEAudioManager::existingManager() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_sharedManager;
}

AEManagerState AEAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_state;
}

void AEAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_configuredMode = mode;
    s_configured = true;
    host::ProcessState::add("ember.AEAudioManager", &AEAudioManager::restoreFirstState);
}

void AEAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // Only the first call from the uninitialised state does anything; later calls, or calls after
    // the manager exists, return at once.
    if (s_state != AEManagerUninitialised) return;
    s_state = AEManagerInitialising;
    configure(mode);
    // Whichever of this thread and a main-thread sharedManager call takes the lock first creates
    // the manager; the other finds it already made.
    s_asynchInitialiser = std::thread([] { createShared(false); });
}

AEAudioManager* AEAudioManager::alloc(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedManager != nullptr)
        host::assertionFailure("+[AEAudioManager alloc]", "AEAudioManager", "ember/audio/ios/AEAudioManager",
                               318, "Attempted to allocate a second instance of a singleton.");
    return new (std::nothrow) AEAudioManager(mode);
}

void AEAudioManager::end() {
    // Joined before taking the lock: the initialiser needs the lock to finish, so joining while
    // holding it would deadlock.
    if (s_asynchInitialiser.joinable()) s_asynchInitialiser.join();
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    delete s_sharedManager;
    s_sharedManager = nullptr;
    s_state = AEManagerUninitialised;
}

// After this, the next creation uses mode 2 unless configure is called again.
void AEAudioManager::restoreFirstState() {
    end();
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_configuredMode = AEAudioModeMusicUnlessOtherAudio;
    s_configured = false;
}

AEAudioManager::AEAudioManager(int mode) {
    // Set first, so session interruptions reach this manager from the start.
    host::AudioSession::shared().setDelegate(this);
    mode_ = mode;
    setMode(mode);
    soundEngine_ = new AESoundEngine();
    for (int i = 0; i < 2; ++i) {
        auto* channel = new AELongAudioSource();
        channel->setBackgroundMusic(i == 0);
        audioSourceChannels_.push_back(channel);
    }
    // Channel 0 is the music channel; channel 1 is reachable only through audioSourceForChannel.
    backgroundMusic_ = audioSourceChannels_[0];
    backgroundMusic_->setDelegate(this);
    observerTokens_.push_back(host::NotificationCenter::defaultCenter().addObserver(
        host::audio_notice::kBadAlContext, [this](const std::string&, void*) { badAlContextHandler(); }));
}

AEAudioManager::~AEAudioManager() {
    // Any retry timer still pending sees a different generation and does nothing.
    ++s_activationGeneration;
    // Stopped before the engine and channels are deleted.
    stopBackgroundMusic();
    delete soundEngine_;
    soundEngine_ = nullptr;
    // Observers are removed before the channels go, so no notice can run a handler on a
    // half-destroyed manager.
    for (uint64_t token : observerTokens_)
        host::NotificationCenter::defaultCenter().removeObserver(token);
    observerTokens_.clear();
    audioSessionSetActive(false);
    // Cleared only if the delegate is still this manager, so a newer delegate is left in place.
    if (host::AudioSession::shared().delegate() == this) host::AudioSession::shared().setDelegate(nullptr);
    for (AELongAudioSource* channel : audioSourceChannels_)
        delete channel;
    audioSourceChannels_.clear();
    backgroundMusic_ = nullptr;
}

void AEAudioManager::setMode(int mode) {
    mode_ = mode;
    Category category = Category::SoloAmbient;
    switch (mode) {
    case AEAudioModeEffectsOnly:
        category = Category::Ambient;
        willPlayBackgroundMusic_ = false;
        break;
    case AEAudioModeEffectsAndMusic:
        category = Category::SoloAmbient;
        willPlayBackgroundMusic_ = true;
        break;
    case AEAudioModeMediaPlayback:
        category = Category::Playback;
        willPlayBackgroundMusic_ = true;
        break;
    case AEAudioModePlayAndRecord:
        category = Category::PlayAndRecord;
        willPlayBackgroundMusic_ = true;
        break;
    // Covers mode 2 and any unknown value. If other audio is playing, the result is Ambient with
    // music off; otherwise it is SoloAmbient with music on.
    default: {
        const bool other = isOtherAudioPlaying();
        category = other ? Category::Ambient : Category::SoloAmbient;
        willPlayBackgroundMusic_ = !other;
        break;
    }
    }
    // Stored whatever setCategory returns.
    audioSessionCategory_ = category;
    audioSessionSetCategory(category);
}

bool AEAudioManager::audioSessionSetCategory(Category category) {
    return host::AudioSession::shared().setCategory(category);
}

bool AEAudioManager::audioSessionSetActive(bool active) {
    if (!host::AudioSession::shared().setActive(active)) return false;
    // The flag changes only when the session accepted the change.
    audioSessionActive_ = active;
    return true;
}

bool AEAudioManager::isOtherAudioPlaying() const {
    return host::AudioSession::shared().isOtherAudioPlaying();
}

bool AEAudioManager::isDeviceMuted() const {
    std::string route;
    // Counts as muted when the route cannot be read or is empty.
    return !host::AudioSession::shared().audioRoute(route) || route.empty();
}

void AEAudioManager::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    soundEngine_->setMute(mute);
    for (AELongAudioSource* channel : audioSourceChannels_)
        channel->setMute(mute);
}

void AEAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    soundEngine_->setEnabled(enabled);
    for (AELongAudioSource* channel : audioSourceChannels_)
        channel->setEnabled(enabled);
}

AELongAudioSource* AEAudioManager::audioSourceForChannel(int channel) const {
    // Only 0 and 1 are valid; for example, -1 or 2 gives null.
    if (channel < 0 || channel >= static_cast<int>(audioSourceChannels_.size())) return nullptr;
    return audioSourceChannels_[channel];
}

AELongAudioSource* AEAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    AELongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void AEAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    backgroundMusic_->load(filePath);
}

void AEAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    backgroundMusic_->load(filePath);
    // loop maps to -1 and no loop to 0.
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    // The file is loaded even when playing is not allowed.
    if (willPlayBackgroundMusic_ && !mute_) backgroundMusic_->play();
}

void AEAudioManager::stopBackgroundMusic() {
    backgroundMusic_->stop();
}

void AEAudioManager::pauseBackgroundMusic() {
    backgroundMusic_->pause();
}

void AEAudioManager::resumeBackgroundMusic() {
    // Resumes only a paused channel, and only when music is allowed and the manager is not muted.
    if (!willPlayBackgroundMusic_ || mute_ || !backgroundMusic_->paused()) return;
    backgroundMusic_->resume();
}

void AEAudioManager::rewindBackgroundMusic() {
    backgroundMusic_->rewind();
}

bool AEAudioManager::isBackgroundMusicPlaying() const {
    return backgroundMusic_->isPlaying();
}

void AEAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    backgroundMusicCompletionListener_ = std::move(listener);
}

void AEAudioManager::cdAudioSourceDidFinishPlaying(AELongAudioSource*) {
    if (backgroundMusicCompletionListener_) backgroundMusicCompletionListener_();
}

// ---- interruptions

void AEAudioManager::audioSessionInterrupted() {
    // A repeated interruption notice is ignored.
    if (interrupted_) return;
    interrupted_ = true;
    // Makes any retry left from an earlier resume out of date.
    ++s_activationGeneration;
    audioSessionSetActive(false);
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
        // Clears the error state so the next OpenAL call does not see an error left by this
        // switch.
        alGetError();
    }
}

void AEAudioManager::restoreOpenALContext() {
    // Acts only when no context is current and the engine has one to restore.
    if (alcGetCurrentContext() == nullptr && soundEngine_->openALContext() != nullptr) {
        alcMakeContextCurrent(soundEngine_->openALContext());
        alGetError();
    }
}

void AEAudioManager::audioSessionResumed() {
    if (!interrupted_) return;
    interrupted_ = false;
    const uint64_t generation = ++s_activationGeneration;
    const bool active = audioSessionSetActive(true);
    // Effects come back at once; only the session waits for its retries.
    restoreOpenALContext();
    // Retries are scheduled only when this first activation failed.
    if (!active) retryActivation(generation, kActivationRetries);
}

void AEAudioManager::retryActivation(uint64_t generation, int remaining) {
    // The closure holds no manager pointer; it looks the manager up at each firing. It stops on
    // success, on a changed generation or when remaining runs out, so a start of 10 gives at most
    // 10 retries.
    host::RunLoop::main().addTimer(kActivationRetryRefreshes, [generation, remaining] {
        AEAudioManager* manager = existingManager();
        if (manager == nullptr || generation != s_activationGeneration) return;
        if (manager->audioSessionSetActive(true)) return;
        if (remaining > 1) retryActivation(generation, remaining - 1);
    });
}

void AEAudioManager::badAlContextHandler() {
    // A bad-context notice while interrupted with no current context is handled as the end of the
    // interruption.
    if (interrupted_ && alcGetCurrentContext() == nullptr) audioSessionResumed();
}

// ---- resigning

void AEAudioManager::setResignBehavior(AEResignBehavior behavior, bool autoHandle) {
    // Observers are registered at most once. Later calls, or a first call with autoHandle false,
    // only store the behavior.
    if (!isObservingAppEvents_ && autoHandle) {
        host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
        observerTokens_.push_back(
            center.addObserver("UIApplicationWillResignActiveNotification",
                               [this](const std::string&, void*) { applicationWillResignActive(); }));
        observerTokens_.push_back(
            center.addObserver("UIApplicationDidBecomeActiveNotification",
                               [this](const std::string&, void*) { applicationDidBecomeActive(); }));
        observerTokens_.push_back(
            center.addObserver("UIApplicationWillTerminateNotification",
                               [this](const std::string&, void*) { applicationWillTerminate(); }));
        isObservingAppEvents_ = true;
    }
    resignBehavior_ = behavior;
}

void AEAudioManager::applicationWillResignActive() {
    resigned_ = true;
    // Switched to Ambient while the app is inactive; applicationDidBecomeActive restores the
    // category through setMode.
    audioSessionSetCategory(Category::Ambient);
    if (resignBehavior_ == AEResignStop) {
        for (AELongAudioSource* channel : audioSourceChannels_)
            channel->stop();
    } else if (resignBehavior_ == AEResignPauseAndResume) {
        for (AELongAudioSource* channel : audioSourceChannels_) {
            // Records whether each channel was playing and where it was, then stops it in every
            // case.
            const bool playing = channel->isPlaying();
            channel->setSystemPaused(playing);
            if (playing && channel->audioSourcePlayer())
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            channel->stop();
        }
    }
}

void AEAudioManager::applicationDidBecomeActive() {
    // Acts only after a resign was seen, so a start-up activate notice changes nothing.
    if (!resigned_) return;
    resigned_ = false;
    // Re-evaluates category and music permission. For example, in mode 2 with other audio now
    // playing, music stays off and nothing resumes.
    setMode(mode_);
    if (resignBehavior_ != AEResignPauseAndResume || !willPlayBackgroundMusic_) return;
    for (AELongAudioSource* channel : audioSourceChannels_) {
        if (!channel->systemPaused()) continue;
        // Stopped at resigning; plays on from where it was.
        if (channel->audioSourcePlayer())
            channel->audioSourcePlayer()->setCurrentTime(channel->systemPauseLocation());
        channel->play();
        // Cleared so that a later activation does not replay the channel.
        channel->setSystemPaused(false);
    }
}

void AEAudioManager::applicationWillTerminate() {
    // On termination only the music is stopped.
    stopBackgroundMusic();
}
