/*
 * Keeps one host music player per loaded file, plus the flags that the transport and the
 * interruption callback read. paused_ and stopped_ record what the owner asked for, enabled_ gates
 * playing, and mute_ keeps volume_ while the player gets 0. load either rewinds the current file
 * or replaces the player, then pushes the volume and loop count to it. The player reports back
 * through the delegate callbacks at the end.
 */
#include "ember/audio/ios/AELongAudioSource.h"

#include "ember/audio/ios/AEAudioManager.h"
#include "ember/audio/ios/AEUtilities.h"
#include "ember/foundation/debug/Log.h"

AELongAudioSource::~AELongAudioSource() {
    if (audioSourcePlayer_) audioSourcePlayer_->setDelegate(nullptr);
}

void AELongAudioSource::load(const std::string& filePath) {
    if (state_ == 1 && filePath == audioSourceFilePath_) {
        // Back to the start, still silent: a second load must not start the
        // music behind the audio mode's or the mute's back.
        if (audioSourcePlayer_) {
            audioSourcePlayer_->pause();
            audioSourcePlayer_->setCurrentTime(0.0);
        }
        paused_ = false;
        stopped_ = false;
    } else {
        // The old player's delegate is cleared before it is destroyed, so it cannot call back into
        // this source.
        if (audioSourcePlayer_) audioSourcePlayer_->setDelegate(nullptr);
        audioSourcePlayer_.reset();
        audioSourceFilePath_ = filePath;
        const std::string path = AEUtilities::fullPathFromRelativePath(filePath);
        std::string reason;
        audioSourcePlayer_ = host::AudioPlayer::create(path, &reason);
        // A missing device was said once already; an empty path names no
        // file (the facade names the one it could not find).
        if (!audioSourcePlayer_ && reason != host::AudioPlayer::kNoSoundDevice && !filePath.empty())
            ember::log("AELongAudioSource: cannot load %s: %s", path.c_str(), reason.c_str());
        // With no player, the path is still recorded and state_ still becomes 1, so isPlaying
        // stays false and the transport touches nothing until a later load succeeds.
        if (audioSourcePlayer_) {
            audioSourcePlayer_->prepareToPlay();
            audioSourcePlayer_->setDelegate(this);
            if (delegate_) delegate_->cdAudioSourceFileDidChange(this);
        }
    }
    // Volume and loops live on this object rather than on the player, so they are reapplied after
    // every load; while muted the player gets 0.
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    state_ = 1;
}

bool AELongAudioSource::play() {
    if (!enabled_) return false;
    // An explicit play clears every pause flag, including the one set from outside through
    // setSystemPaused.
    systemPaused_ = false;
    paused_ = false;
    stopped_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
    return true;
}

bool AELongAudioSource::stop() {
    paused_ = false;
    stopped_ = true;
    if (audioSourcePlayer_) audioSourcePlayer_->stop();
    return true;
}

bool AELongAudioSource::pause() {
    paused_ = true;
    if (audioSourcePlayer_) audioSourcePlayer_->pause();
    return true;
}

bool AELongAudioSource::rewind() {
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setCurrentTime(0.0);
        if (enabled_) audioSourcePlayer_->play();
    }
    stopped_ = false;
    return true;
}

void AELongAudioSource::resume() {
    // A stop outlasts resume: only play or rewind clear stopped_.
    if (stopped_) return;
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

bool AELongAudioSource::isPlaying() const {
    return state_ == 1 && audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

void AELongAudioSource::setVolume(float volume) {
    volume_ = volume;
    // The value is kept while muted or before anything is loaded, and it reaches the player on
    // unmute or at the next load.
    if (state_ == 1 && !mute_ && audioSourcePlayer_) audioSourcePlayer_->setVolume(volume);
}

void AELongAudioSource::setMute(bool mute) {
    if (mute == mute_) return;
    // The player gets 0 on mute and the kept volume on unmute; volume_ itself is left as it was.
    if (audioSourcePlayer_) audioSourcePlayer_->setVolume(mute ? 0.0f : volume_);
    mute_ = mute;
}

void AELongAudioSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Enabling only allows playing again; nothing starts by itself.
    if (enabled) return;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->pause();
        audioSourcePlayer_->setCurrentTime(0.0);
    }
    paused_ = false;
    stopped_ = true;
}

void AELongAudioSource::setNumberOfLoops(long loops) {
    if (audioSourcePlayer_) audioSourcePlayer_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

void AELongAudioSource::audioPlayerDidFinishPlaying(host::AudioPlayer*, bool) {
    if (delegate_) delegate_->cdAudioSourceDidFinishPlaying(this);
}

void AELongAudioSource::audioPlayerBeginInterruption(host::AudioPlayer*) {}

void AELongAudioSource::audioPlayerEndInterruption(host::AudioPlayer*) {
    // Paused or stopped by its owner meanwhile: it stays so.
    if (paused_ || stopped_) return;
    // Background music comes back only while the manager says it will play it; with no manager it
    // comes back anyway.
    if (backgroundMusic_) {
        AEAudioManager* manager = AEAudioManager::existingManager();
        if (manager && !manager->willPlayBackgroundMusic()) return;
    }
    if (audioSourcePlayer_ && enabled_) audioSourcePlayer_->play();
}
