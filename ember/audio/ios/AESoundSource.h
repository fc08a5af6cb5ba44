#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"
#include "ember/foundation/base/Ref.h"

#include <AL/al.h>

class AESoundEngine;

// A handle that keeps one of the engine's sources for itself: round-robin
// selection skips the source until the handle is destroyed. Outlives the
// engine harmlessly: once the engine is gone every operation does nothing.
class AESoundSource : public ember::Ref, public AEAudioTransportProtocol, public AEAudioInterruptProtocol {
public:
    static AESoundSource* create(ALuint sourceId, int sourceIndex, AESoundEngine* engine);
    ~AESoundSource() override;

    float pitch();
    void setPitch(float pitch);
    float gain();
    void setGain(float gain);
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    int soundId() const { return soundId_; }
    // Attaches another buffer.
    void setSoundId(int soundId);
    float durationInSeconds() const;
    ALenum lastError() const { return lastError_; }

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    // By the engine.
    bool attach(int soundId);
    void detachEngine() { engine_ = nullptr; }
    ALuint sourceId() const { return sourceId_; }

private:
    AESoundSource() = default;
    bool init(ALuint sourceId, int sourceIndex, AESoundEngine* engine);
    bool recordError();

    ALenum lastError_ = AL_NO_ERROR;
    ALuint sourceId_ = 0;
    int sourceIndex_ = 0;
    AESoundEngine* engine_ = nullptr; // not owned
    int soundId_ = -1;
    float preMuteGain_ = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};
