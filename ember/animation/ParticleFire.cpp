/*
 * Sets up the fire preset on top of ParticleSystemQuad. Initialisation allocates the slots through
 * the base, then overwrites the gravity-mode emitter parameters, places the emitter at the bottom
 * centre of the window and picks a texture. The texture is a soft spot drawn in code and kept in
 * the director's texture cache under a fixed key, so every fire after the first reuses it.
 */
#include "ember/animation/ParticleFire.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace ember {

ParticleFire* ParticleFire::create() {
    return createWithTotalParticles(250);
}

ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles) {
    return initAndAutorelease(new (std::nothrow) ParticleFire(), &ParticleFire::initWithTotalParticles,
                              numberOfParticles);
}

bool ParticleFire::init() {
    return initWithTotalParticles(250);
}

bool ParticleFire::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    // Emits until stopSystem is called; elapsed time never ends it.
    duration_ = DURATION_INFINITY;
    emitterMode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    radialAccel_ = 0;
    radialAccelVar_ = 0;
    speed_ = 60;
    speedVar_ = 20;
    // 90 degrees points straight up, spread by plus or minus 10.
    angle_ = 90;
    angleVar_ = 10;
    // The window size is read once here; the emitter is not moved again if the window changes
    // later.
    const Size window = director_->getWinSize();
    setPosition(window.width / 2, 60);
    posVar_ = Vec2(40, 20);
    life_ = 3;
    lifeVar_ = 0.25f;
    startSize_ = 54;
    startSizeVar_ = 10;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    // 250 particles over a 3 s life gives about 83.3 per second, so new particles arrive about as
    // fast as old ones die.
    emissionRate_ = static_cast<float>(totalParticles_) / life_;
    startColor_ = Color4F(0.76f, 0.25f, 0.12f, 1.0f);
    startColorVar_ = Color4F(0, 0, 0, 0);
    endColor_ = Color4F(0, 0, 0, 1);
    endColorVar_ = Color4F(0, 0, 0, 0);
    // Without a texture the fire draws nothing but still simulates.
    if (Texture2D* texture = getDefaultTexture()) setTexture(texture);
    // After the texture on purpose: setTexture reruns updateBlendFunc, which may choose a straight
    // or premultiplied blend, and this then forces additive.
    setBlendAdditive(true);
    return true;
}

Texture2D* ParticleFire::getDefaultTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a cache there is no texture; the caller then skips setTexture.
    if (!cache) return nullptr;
    // Later calls return here, so the pixels are built only once per cache.
    if (Texture2D* cached = cache->getTextureForKey(TEXTURE_KEY)) return cached;

    constexpr int side = 32;
    std::vector<unsigned char> pixels(side * side * 4);
    const float centre = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Distance scaled so 1 is half the side. Example: pixel (15,15) is 0.707 from the
            // centre 15.5, giving 0.044, fall 0.956 and alpha 255 * 0.956^2, about 233; pixels 16
            // or more away get 0.
            const float distance = std::hypot(x - centre, y - centre) / (side / 2.0f);
            const float fall = std::clamp(1.0f - distance, 0.0f, 1.0f);
            // Squaring the falloff makes the edge fade more softly than a straight ramp.
            const auto alpha = static_cast<unsigned char>(std::lround(255.0f * fall * fall));
            unsigned char* p = &pixels[static_cast<size_t>(y * side + x) * 4];
            p[0] = p[1] = p[2] = alpha; // white, premultiplied
            p[3] = alpha;
        }
    }
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, true)) {
        texture = cache->addImage(image, TEXTURE_KEY);
    }
    // Released whether or not the texture was made, balancing the new above.
    image->release();
    return texture;
}

} // namespace ember
