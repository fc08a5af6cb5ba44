#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"
#include "host/audio/AudioPlayer.h"

#include <memory>
#include <string>

class AELongAudioSource;

class AELongAudioSourceDelegate {
public:
    virtual ~AELongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(AELongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(AELongAudioSource*) {}
};

// One channel of long sounds (music): a whole file streamed by the host's
// music player. Without a player (nothing loaded, or a file that could not
// be opened) the transport does nothing and isPlaying is false. Main thread.
class AELongAudioSource : public AEAudioInterruptProtocol,
                          public AEAudioTransportProtocol,
                          public host::AudioPlayerDelegate {
public:
    AELongAudioSource() = default;
    ~AELongAudioSource() override;
    AELongAudioSource(const AELongAudioSource&) = delete;
    AELongAudioSource& operator=(const AELongAudioSource&) = delete;

    // Loading the file already loaded only pauses it and goes back to its
    // start; whether it then plays is the caller's decision.
    void load(const std::string& filePath);

    bool play() override;
    bool stop() override;
    bool pause() override;
    // From the start; plays unless disabled.
    bool rewind() override;
    void resume();
    bool isPlaying() const;

    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    // Disabling pauses and goes back to the start, without playing.
    void setEnabled(bool enabled) override;
    long numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(long loops);
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool backgroundMusic) { backgroundMusic_ = backgroundMusic; }
    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool systemPaused) { systemPaused_ = systemPaused; }
    double systemPauseLocation() const { return systemPauseLocation_; }
    void setSystemPauseLocation(double seconds) { systemPauseLocation_ = seconds; }
    AELongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(AELongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    host::AudioPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    // 0 nothing loaded yet, 1 loaded.
    int state() const { return state_; }

    void audioPlayerDidFinishPlaying(host::AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(host::AudioPlayer* player) override;
    void audioPlayerEndInterruption(host::AudioPlayer* player) override;

private:
    std::unique_ptr<host::AudioPlayer> audioSourcePlayer_;
    std::string audioSourceFilePath_;
    long numberOfLoops_ = 0;
    float volume_ = 1.0f;
    AELongAudioSourceDelegate* delegate_ = nullptr; // not owned
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool stopped_ = false;
    bool systemPaused_ = false;
    double systemPauseLocation_ = 0.0;
    int state_ = 0;
};
