#pragma once

#include "ember/animation/ParticleSystemQuad.h"

namespace ember {

// The fire preset: 250 particles rising from a band at the bottom centre of
// the window, orange fading to black over about 3 s, blended additively,
// each a soft white spot.
class ParticleFire : public ParticleSystemQuad {
public:
    // Key of the spot texture in the texture cache.
    static constexpr const char* TEXTURE_KEY = "/__firePngData";

    // Autoreleased; null on failure.
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

    // The cache's spot texture, made on first use: 32 x 32 white, its alpha
    // falling from 255 at the centre to 0 at the border (premultiplied, as a
    // decoded picture would be). Null without a texture cache or GL.
    static Texture2D* getDefaultTexture();

protected:
    ParticleFire() = default;
};

} // namespace ember
