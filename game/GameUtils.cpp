/*
 * Helpers shared by the rooms and the title: effects played and stopped through the audio engine's
 * singleton, a once-per-process preload of the music and every effect, the cache purge used at
 * room changes, and a horizontal shift by half the visible width.
 */
#include "game/GameUtils.h"

#include "ember/audio/SimpleAudioEngine.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/sprites/AnimationCache.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/TextureCache.h"
#include "host/app/ProcessState.h"

namespace {
bool soundsPreloaded = false;
}

void playSound(const char* file) {
    EmberAudio::SimpleAudioEngine::getInstance()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

void stopAllSounds() {
    EmberAudio::SimpleAudioEngine::getInstance()->stopAllEffects();
}

void preloadSounds() {
    if (soundsPreloaded) return;
    // The flag is set before the loads, and the process-state hook clears it on a reset, so the
    // next call loads everything again.
    soundsPreloaded = true;
    host::ProcessState::add("game.SoundsPreloaded", [] { soundsPreloaded = false; });
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    audio->preloadBackgroundMusic("sound/bg.mp3");
    for (const char* effect : {"sound/click.mp3", "sound/fire.wav", "sound/get.wav", "sound/put.wav",
                               "sound/stonedoor.wav", "sound/text.wav", "sound/za.wav"})
        audio->preloadEffect(effect);
}

void purgeCaches() {
    // Sprite frames are removed before the texture pass, so textures that only those frames held
    // count as unused and are dropped too.
    ember::AnimationCache::destroyInstance();
    ember::SpriteFrameCache::getInstance()->removeSpriteFrames();
    ember::Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

void shiftNodeByHalfWidth(ember::Node* node) {
    if (!node) return;
    // With a visible width of 960 the node moves 480 to the right; a null node is ignored.
    const float half = ember::Director::getInstance()->getVisibleSize().width / 2;
    node->setPositionX(node->getPositionX() + half);
}

void shiftNodeByHalfWidth(ember::Sprite* sprite) {
    shiftNodeByHalfWidth(static_cast<ember::Node*>(sprite));
}
