#pragma once

#include <memory>

// Things that can be muted and switched off as one (the engine, a source, a
// music channel, the manager).
class AEAudioInterruptProtocol {
public:
    AEAudioInterruptProtocol() = default;
    // A copy is another object with a lifetime of its own.
    AEAudioInterruptProtocol(const AEAudioInterruptProtocol&) {}
    AEAudioInterruptProtocol& operator=(const AEAudioInterruptProtocol&) { return *this; }
    virtual ~AEAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

    // Expires when the object is destroyed. Holders that cannot keep it alive
    // (the engine and the music channels belong to the audio manager) check it
    // before every use instead of touching a destroyed object.
    std::weak_ptr<const void> lifetimeToken() const { return lifetime_; }

private:
    std::shared_ptr<const char> lifetime_ = std::make_shared<const char>('\0');
};

// Things that play.
class AEAudioTransportProtocol {
public:
    virtual ~AEAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};
