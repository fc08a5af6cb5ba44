/*
 * Forwards each call of the game's sound interface to the back-end engine returned by engine(),
 * after turning file names into full paths through the file service. getInstance builds the single
 * wrapper lazily and registers end with the process state. That restore step ends the back end if
 * one exists, deletes the wrapper and forgets which names were already reported as unfound. The
 * volume setters drop not-a-number values and clamp the rest to 0..1 before forwarding. Every
 * other method passes straight through.
 */
#include "ember/audio/SimpleAudioEngine.h"

#include "ember/audio/ios/SimpleAudioEngine_objc.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "host/app/ProcessState.h"

#include <cmath>
#include <new>
#include <set>
#include <string>

namespace EmberAudio {

namespace {

// The wrapper handed out by getInstance: null before the first call and again after end.
SimpleAudioEngine* s_instance = nullptr;

// Names the file lookup did not find, reported once each: past this point
// only the empty path is left, and the game asks for an effect at every play.
std::set<std::string> s_unfoundNames;

// A null name is taken as "" (which no file matches).
std::string fullPath(const char* filePath, bool reportUnfound = true) {
    const std::string name = filePath ? filePath : "";
    ember::FileUtils* files = ember::FileUtils::getInstance();
    // Without a file service, the name itself is used as the path.
    std::string path = files ? files->fullPathForFilename(name) : name;
    // Logs only when the lookup turned a non-empty name into an empty path. insert().second is
    // true only the first time a name goes into the set, so an effect missing on every play logs
    // once, until end clears the set.
    if (path.empty() && !name.empty() && reportUnfound && s_unfoundNames.insert(name).second)
        ember::log("SimpleAudioEngine: cannot load %s: not found", name.c_str());
    return path;
}

::SimpleAudioEngine* engine() {
    // Every forwarding method reaches the back end only through this call, so none of them holds a
    // pointer that end could leave dangling.
    return ::SimpleAudioEngine::sharedEngine();
}

// Not a number is no volume: the caller gets the one it had.
float clampUnit(float value) {
    // For example, 1.5 gives 1, -0.2 gives 0 and 0.4 stays 0.4. Comparisons with not-a-number are
    // false, so such a value would pass through unchanged; the setters test for it first.
    return value > 1.0f ? 1.0f : value < 0.0f ? 0.0f : value;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_instance) {
        // With nothrow, a failed allocation leaves s_instance null and registers nothing, so the
        // next call tries again.
        s_instance = new (std::nothrow) SimpleAudioEngine();
        if (s_instance) host::ProcessState::add("ember.SimpleAudioEngine", &SimpleAudioEngine::end);
    }
    return s_instance;
}

void SimpleAudioEngine::end() {
    // Unregisters first, so a restore that arrives while end is running finds no entry left.
    host::ProcessState::remove("ember.SimpleAudioEngine");
    // The back end is ended only when it already exists, so end never brings it up just to close
    // it.
    if (::SimpleAudioEngine::exists()) ::SimpleAudioEngine::end();
    delete s_instance;
    s_instance = nullptr;
    // Names that were missing before end are reported again after the next start.
    s_unfoundNames.clear();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    engine()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    engine()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    engine()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    engine()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    engine()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    engine()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return engine()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return engine()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    return engine()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // isnan is checked first because clampUnit would pass a not-a-number value through unchanged.
    if (!std::isnan(volume)) engine()->setBackgroundMusicVolume(clampUnit(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
    return engine()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (!std::isnan(volume)) engine()->setEffectsVolume(clampUnit(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // An unfound name arrives here as the empty path; the id comes back from the back end
    // unchanged.
    return engine()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    engine()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    engine()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    engine()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    engine()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    engine()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    engine()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    // A missing file is logged here, so a later play of the same name adds no second log line.
    engine()->preloadEffect(fullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    // Nothing to unload under a name that was never found.
    engine()->unloadEffect(fullPath(filePath, false));
}

} // namespace EmberAudio
