#pragma once

#include "ember/animation/ParticleSystem.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/QuadCommand.h"

#include <string>

namespace ember {

// A particle system that draws each particle as a textured, coloured,
// possibly rotated square: one quad per slot, the live ones drawn with one
// quad command. The renderer copies the quads into its own buffer, so the
// system keeps no GL buffers of its own. Nothing is drawn without a texture.
class ParticleSystemQuad : public ParticleSystem {
public:
    // Autoreleased; null on failure.
    static ParticleSystemQuad* create(int numberOfParticles);

    ~ParticleSystemQuad() override;

    bool initWithTotalParticles(int numberOfParticles) override;
    bool setTotalParticles(int totalParticles) override;

    // The whole texture.
    void setTexture(Texture2D* texture) override;
    // rect in points: the part of the texture each particle shows.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);

    // "<ParticleSystemQuad | Tag = %d, Total Particles = %d>"
    std::string getDescription() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const ColorTexQuad* getQuads() const { return quads_; }
    // Live particles as of the last update: the quads drawn.
    int getDrawnQuadCount() const { return particleIndex_; }

protected:
    ParticleSystemQuad() = default;

    void updateQuadWithParticle(ParticleRecord* particle, const Vec2& position) override;
    void initTexCoordsWithRect(const Rect& rect);
    // count quads, zeroed; false when memory cannot be had (the old stay).
    bool allocateQuads(int count);

    ColorTexQuad* quads_ = nullptr; // owned, calloc'd, one per slot
    int allocatedQuads_ = 0;
    QuadCommand quadCommand_;
};

} // namespace ember
