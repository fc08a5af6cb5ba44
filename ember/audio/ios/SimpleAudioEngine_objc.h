#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"

#include <string>

class AEAudioManager;
class AEBufferManager;
class AESoundEngine;
class AESoundSource;

// The audio singleton behind the facade: music to the audio manager, effects
// to the sound engine. Paths are full paths. Main thread.
class SimpleAudioEngine : public AEAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    // A second one while one exists is a fatal error.
    static SimpleAudioEngine* alloc();
    // Tears down the singleton, the audio manager and the sound engine,
    // closing the sound device.
    static void end();
    static bool exists();

    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);

    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    unsigned int playEffect(const std::string& filePath, bool loop);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    // Loads the file now, on the calling thread.
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    float effectsVolume() const;
    void setEffectsVolume(float volume);
    // Autoreleased, or null when the file cannot be loaded.
    AESoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    AEAudioManager* audioManager() const;
    AESoundEngine* soundEngine() const;
    AEBufferManager* bufferManager() const;

private:
    SimpleAudioEngine();

    bool mute_ = false;
    bool enabled_ = true;
};
