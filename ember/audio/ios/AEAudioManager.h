#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"
#include "ember/audio/ios/AELongAudioSource.h"
#include "host/audio/AudioSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AESoundEngine;

enum AEAudioMode {
    AEAudioModeEffectsOnly = 0,
    AEAudioModeEffectsAndMusic = 1,
    AEAudioModeMusicUnlessOtherAudio = 2,
    AEAudioModeMediaPlayback = 3,
    AEAudioModePlayAndRecord = 4,
};

enum AEManagerState {
    AEManagerUninitialised = 0,
    AEManagerInitialising = 1,
    AEManagerInitialised = 2,
};

enum AEResignBehavior {
    AEResignIgnore = 0,
    AEResignPauseAndResume = 1,
    AEResignStop = 2,
};

// Owner of the audio session and of the sound engine: picks the session's
// category from the audio mode, keeps two long-sound channels (0 is the
// music), and gives the sound back after an interruption. Main thread.
class AEAudioManager : public AELongAudioSourceDelegate,
                       public AEAudioInterruptProtocol,
                       public host::AudioSessionDelegate {
public:
    // Before the session comes back after an interruption: a retry every 30
    // refreshes (0.5 s at 60 Hz) on the main run loop, at most 10 of them.
    static constexpr int kActivationRetries = 10;
    static constexpr int kActivationRetryRefreshes = 30;

    // Created on first use (in the configured mode, else mode 2); posts
    // "kAEN_AudioManagerInitialised".
    static AEAudioManager* sharedManager();
    // The shared manager if there is one; never creates it.
    static AEAudioManager* existingManager();
    static AEManagerState sharedManagerState();
    static void configure(int mode);
    // Creates the shared manager on a thread of its own.
    static void initAsynchronously(int mode);
    // A new manager; a second one while one exists is a fatal error.
    static AEAudioManager* alloc(int mode);
    static void end();
    // The process state's entry: end, and forget the configured mode.
    static void restoreFirstState();

    ~AEAudioManager() override;

    void setMode(int mode);
    int mode() const { return mode_; }
    bool audioSessionSetCategory(host::AudioSession::Category category);
    bool audioSessionSetActive(bool active);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    AESoundEngine* soundEngine() const { return soundEngine_; }
    AELongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }
    host::AudioSession::Category audioSessionCategory() const { return audioSessionCategory_; }

    AELongAudioSource* audioSourceForChannel(int channel) const;
    AELongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    // Starts only when the mode allows music and the manager is not muted.
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called when the music ends by itself; null clears it.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    void setResignBehavior(AEResignBehavior behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }
    void audioSessionInterrupted();
    // The session is activated once at once; failed activations are retried
    // from the run loop, never by waiting on the main thread.
    void audioSessionResumed();
    bool interrupted() const { return interrupted_; }
    void badAlContextHandler();

    void cdAudioSourceDidFinishPlaying(AELongAudioSource* source) override;

private:
    explicit AEAudioManager(int mode);
    static AEAudioManager* createShared(bool onMainThread);
    static void retryActivation(uint64_t generation, int remaining);
    void restoreOpenALContext();

    AESoundEngine* soundEngine_ = nullptr;
    AELongAudioSource* backgroundMusic_ = nullptr;
    std::vector<AELongAudioSource*> audioSourceChannels_;
    host::AudioSession::Category audioSessionCategory_ = host::AudioSession::Category::SoloAmbient;
    int mode_ = AEAudioModeMusicUnlessOtherAudio;
    std::function<void()> backgroundMusicCompletionListener_;
    bool willPlayBackgroundMusic_ = false;
    bool mute_ = false;
    bool resigned_ = false;
    bool interrupted_ = false;
    bool audioSessionActive_ = false;
    bool enabled_ = true;
    bool isObservingAppEvents_ = false;
    AEResignBehavior resignBehavior_ = AEResignIgnore;
    std::vector<uint64_t> observerTokens_;
};
