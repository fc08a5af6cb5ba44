/*
 * A facade over the audio manager, its sound engine and a buffer manager, which are held in
 * file-level statics shared by one singleton. sharedEngine creates the instance lazily under a
 * recursive class lock. The constructor fetches the shared audio manager and builds a buffer
 * manager over its sound engine, and end tears these down in reverse. Background music goes to the
 * audio manager. Effects turn a file into a buffer id through the buffer manager and play on
 * source group 0 of the sound engine. Instance methods use the statics without checks, so they
 * need sharedEngine to have run and end not to have.
 */
#include "ember/audio/ios/SimpleAudioEngine_objc.h"

#include "ember/audio/ios/AEAudioManager.h"
#include "ember/audio/ios/AEBufferManager.h"
#include "ember/audio/ios/AESoundEngine.h"
#include "host/app/Assertion.h"
#include "host/app/ProcessState.h"

#include <mutex>
#include <new>

namespace {

// Recursive because sharedEngine holds it while calling alloc, which locks it again.
std::recursive_mutex s_classLock;
SimpleAudioEngine* s_sharedEngine = nullptr;
AEAudioManager* s_audioManager = nullptr;
AESoundEngine* s_soundEngine = nullptr;
AEBufferManager* s_bufferManager = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedEngine == nullptr) {
        s_sharedEngine = alloc();
        // Registered once made, after the audio manager its making made: it
        // ends before the manager, whose sound engine its buffers refer to.
        if (s_sharedEngine) host::ProcessState::add("ember.AudioEngine", &SimpleAudioEngine::end);
    }
    return s_sharedEngine;
}

SimpleAudioEngine* SimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedEngine != nullptr)
        host::assertionFailure("+[SimpleAudioEngine alloc]", "SimpleAudioEngine",
                               "ember/audio/ios/SimpleAudioEngine_objc", 47,
                               "Attempted to allocate a second instance of a singleton.");
    return new (std::nothrow) SimpleAudioEngine();
}

bool SimpleAudioEngine::exists() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_sharedEngine != nullptr;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // Undoes the registration made by sharedEngine, so a later sharedEngine can build and register
    // a new instance.
    host::ProcessState::remove("ember.AudioEngine");
    // Only the pointer is cleared here; the manager itself, together with the sound engine it
    // owns, is ended by AEAudioManager::end below.
    s_audioManager = nullptr;
    // The buffer manager goes first: it refers to the engine the manager owns.
    delete s_bufferManager;
    s_bufferManager = nullptr;
    AEAudioManager::end();
    s_soundEngine = nullptr;
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine() {
    s_audioManager = AEAudioManager::sharedManager();
    s_soundEngine = s_audioManager->soundEngine();
    // Owned through s_bufferManager and deleted by end before the manager is ended.
    s_bufferManager = new AEBufferManager(s_soundEngine);
    mute_ = false;
    enabled_ = true;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

AEAudioManager* SimpleAudioEngine::audioManager() const {
    return s_audioManager;
}

AESoundEngine* SimpleAudioEngine::soundEngine() const {
    return s_soundEngine;
}

AEBufferManager* SimpleAudioEngine::bufferManager() const {
    return s_bufferManager;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    s_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    // Loops by default.
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    s_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    s_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    s_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    s_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    s_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return s_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return s_audioManager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    // Volume is read from and written to the audio manager's background music object directly.
    return s_audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    s_audioManager->backgroundMusic()->setVolume(volume);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // -1 means the buffer manager gave no buffer; the answer is then the same refusal code that
    // playSound gives for a refused sound.
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return kAESoundIdRefused;
    // Effects here always use source group 0. The answer is an OpenAL source name or one of
    // kAESoundIdRefused and kAESoundIdNoSource, and that source name is what stopEffect,
    // pauseEffect and resumeEffect take.
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    // Neutral pitch, centre pan and full gain.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

// Takes the value playEffect answered, a source name rather than a buffer id.
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    s_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    s_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    s_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    s_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    s_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects() {
    s_soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    // The returned id is discarded; only the load is wanted.
    s_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    s_bufferManager->releaseBufferForFile(filePath);
}

float SimpleAudioEngine::effectsVolume() const {
    // The effects volume is the sound engine's master gain.
    return s_soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    s_soundEngine->setMasterGain(volume);
}

AESoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    // Null when the file gives no buffer; otherwise a handle holding a source from group 0.
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    // An unchanged value returns early, so the audio manager sees only changes.
    if (mute == mute_) return;
    mute_ = mute;
    s_audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    s_audioManager->setEnabled(enabled);
}
