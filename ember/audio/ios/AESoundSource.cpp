/*
 * Wraps one of the engine's sources as a handle. Each call goes straight to OpenAL on the stored
 * source name and records alGetError in lastError_. Once detachEngine has cleared the engine
 * pointer, no call reaches OpenAL any more. Mute keeps the wanted gain in preMuteGain_ while
 * OpenAL holds 0, and the enabled flag gates only play. The destructor hands the source back to
 * the engine's round-robin selection.
 */
#include "ember/audio/ios/AESoundSource.h"

#include "ember/audio/ios/AESoundEngine.h"
#include "host/audio/AudioNotices.h"

#include <AL/alc.h>

#include <new>

// init fails only for a null engine; a failed allocation or a failed init both return null.
AESoundSource* AESoundSource::create(ALuint sourceId, int sourceIndex, AESoundEngine* engine) {
    auto* source = new (std::nothrow) AESoundSource();
    if (source && source->init(sourceId, sourceIndex, engine)) return source;
    delete source;
    return nullptr;
}

bool AESoundSource::init(ALuint sourceId, int sourceIndex, AESoundEngine* engine) {
    if (engine == nullptr) return false;
    sourceId_ = sourceId;
    sourceIndex_ = sourceIndex;
    engine_ = engine;
    enabled_ = true;
    mute_ = false;
    alGetSourcef(sourceId_, AL_GAIN, &preMuteGain_);
    recordError();
    return true;
}

AESoundSource::~AESoundSource() {
    // Only while still attached to an engine: it unlocks the source so round-robin selection may
    // pick it again, then drops this handle from the engine.
    if (!engine_) return;
    engine_->lockSource(sourceIndex_, false);
    engine_->sourceReleased(this);
}

bool AESoundSource::recordError() {
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool AESoundSource::attach(int soundId) {
    if (!engine_ || !engine_->attachBufferToSource(sourceIndex_, soundId)) return false;
    soundId_ = soundId;
    return true;
}

float AESoundSource::pitch() {
    ALfloat value = 0.0f;
    if (engine_) alGetSourcef(sourceId_, AL_PITCH, &value);
    recordError();
    return value;
}

void AESoundSource::setPitch(float pitch) {
    if (engine_) alSourcef(sourceId_, AL_PITCH, pitch);
    recordError();
}

float AESoundSource::gain() {
    // While muted, OpenAL holds 0, so the gain that unmuting will restore is reported instead.
    if (mute_) return preMuteGain_;
    ALfloat value = 0.0f;
    if (engine_) alGetSourcef(sourceId_, AL_GAIN, &value);
    recordError();
    return value;
}

void AESoundSource::setGain(float gain) {
    // While muted, only the value to restore changes; OpenAL stays at 0 until unmute.
    if (mute_) {
        preMuteGain_ = gain;
        return;
    }
    if (engine_) alSourcef(sourceId_, AL_GAIN, gain);
    recordError();
}

float AESoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    if (engine_) alGetSource3f(sourceId_, AL_POSITION, &x, &y, &z);
    recordError();
    // setPan writes pan as x with y and z at 0, so only x is read back.
    return x;
}

void AESoundSource::setPan(float pan) {
    if (engine_) alSource3f(sourceId_, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

bool AESoundSource::looping() {
    ALint value = 0;
    if (engine_) alGetSourcei(sourceId_, AL_LOOPING, &value);
    recordError();
    return value == AL_TRUE;
}

void AESoundSource::setLooping(bool looping) {
    if (engine_) alSourcei(sourceId_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool AESoundSource::isPlaying() {
    ALint state = 0;
    if (engine_) alGetSourcei(sourceId_, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

void AESoundSource::setSoundId(int soundId) {
    attach(soundId);
}

float AESoundSource::durationInSeconds() const {
    return engine_ ? engine_->bufferDurationInSeconds(soundId_) : -1.0f;
}

bool AESoundSource::play() {
    if (!enabled_ || !engine_) return false;
    // Clears any earlier error so that recordError reflects alSourcePlay alone.
    alGetError();
    alSourcePlay(sourceId_);
    if (recordError()) return true;
    // A failure with no current OpenAL context, as while a session interruption has cleared it, is
    // reported to the host.
    if (alcGetCurrentContext() == nullptr) host::postAudioNotice(host::audio_notice::kBadAlContext);
    return false;
}

bool AESoundSource::pause() {
    if (engine_) alSourcePause(sourceId_);
    return recordError() && engine_;
}

bool AESoundSource::stop() {
    if (engine_) alSourceStop(sourceId_);
    return recordError() && engine_;
}

bool AESoundSource::rewind() {
    if (engine_) alSourceRewind(sourceId_);
    return recordError() && engine_;
}

void AESoundSource::setMute(bool mute) {
    if (mute == mute_) return;
    // mute_ is set only after setGain(0), so that call reaches OpenAL instead of overwriting
    // preMuteGain_. On unmute it is cleared first for the same reason.
    if (mute) {
        preMuteGain_ = gain();
        setGain(0.0f);
        mute_ = true;
    } else {
        mute_ = false;
        setGain(preMuteGain_);
    }
}

void AESoundSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling stops the source. Enabling again does not restart it, and play refuses while
    // disabled.
    if (!enabled) stop();
}
