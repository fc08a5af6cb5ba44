#pragma once

namespace EmberAudio {

// The game's whole interface to sound. File names are looked up through the
// file service; the audio back ends come up on the first call that reaches
// them. Sound ids are OpenAL source names, or 0x0FEEDBAB when an effect was
// refused (disabled, no device, unreadable file) and 0x0FEEDFAC when no source
// could be had. An id outlives its effect: once round-robin gives the source
// to a newer effect, the old id names that one. Main thread.
class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    // Closes the sound device and forgets every loaded sound; the next call
    // brings the back ends up again. For orderly shutdown.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    virtual void stopBackgroundMusic();
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1; not a number changes nothing.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    // Clamped to 0..1; not a number changes nothing.
    virtual void setEffectsVolume(float volume);
    // A pitch below 0, a pan that is not finite or a gain or pitch that is
    // not a number is refused (0x0FEEDBAB); a gain below 0 is silence.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    // Decoded and loaded now, so that playing it later costs no decoding.
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine() = default;
};

} // namespace EmberAudio
