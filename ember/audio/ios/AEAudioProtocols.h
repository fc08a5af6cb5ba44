#pragma once

// Things that can be muted and switched off as one (the engine, a source, a
// music channel, the manager).
class AEAudioInterruptProtocol {
public:
    virtual ~AEAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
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
