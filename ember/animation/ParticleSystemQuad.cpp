/*
 * Draws each particle as a coloured, textured square kept in a zeroed, calloc'd array with one
 * quad per particle slot. A texture or rect writes texture coordinates into every allocated quad.
 * On each update, updateQuadWithParticle fills the colour and corners of the quad at
 * particleIndex_. draw then hands the first particleIndex_ quads to the renderer as a single quad
 * command. Growing the capacity swaps in a fresh zeroed array, so the texture coordinates are
 * written again.
 */
#include "ember/animation/ParticleSystemQuad.h"

#include "ember/foundation/math/Angles.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/textures/Texture2D.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace ember {

ParticleSystemQuad* ParticleSystemQuad::create(int numberOfParticles) {
    return initAndAutorelease(new (std::nothrow) ParticleSystemQuad(),
                              &ParticleSystemQuad::initWithTotalParticles, numberOfParticles);
}

ParticleSystemQuad::~ParticleSystemQuad() {
    std::free(quads_);
}

bool ParticleSystemQuad::allocateQuads(int count) {
    if (count <= 0) return false;
    // calloc zeroes every quad, so positions, colours and texture coordinates start at 0.
    auto* quads = static_cast<ColorTexQuad*>(std::calloc(static_cast<size_t>(count), sizeof(ColorTexQuad)));
    if (!quads) return false;
    // The old array is freed only after the new one exists, so a failed allocation keeps the old
    // quads and count.
    std::free(quads_);
    quads_ = quads;
    allocatedQuads_ = count;
    return true;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    // The base class is initialised first; if the quads then cannot be had, init fails.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles) || !allocateQuads(numberOfParticles)) {
        return false;
    }
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::setTotalParticles(int totalParticles) {
    if (totalParticles <= 0) return false;
    // Only growth reallocates; a smaller total keeps the larger array and its texture coordinates.
    if (totalParticles > allocatedQuads_) {
        if (!allocateQuads(totalParticles)) return false;
        if (!ParticleSystem::setTotalParticles(totalParticles)) return false;
        // The new quads are zeroed, so their texture coordinates are rebuilt from the whole
        // texture.
        if (texture_) initTexCoordsWithRect(Rect(Vec2::ZERO, texture_->getContentSize()));
        return true;
    }
    return ParticleSystem::setTotalParticles(totalParticles);
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    setTextureWithRect(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // The base texture is set only when it is new or has a different GL name; the coordinates are
    // always rewritten for the rect.
    if (!texture_ || !texture || texture->getName() != texture_->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // Point rects become pixel rects; with scale 2, rect (0,0,32,32) on a 128-pixel-wide texture
    // gives left 0 and right 0.5.
    const float scale = director_ ? director_->getContentScaleFactor() : 1.0f;
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = rect.size.width;
    float high = rect.size.height;
    if (texture_) {
        wide = static_cast<float>(texture_->getPixelsWide());
        high = static_cast<float>(texture_->getPixelsHigh());
    }
    // A zero, negative or NaN size would divide by zero, so the quads are left as they are.
    if (!(wide > 0) || !(high > 0)) return;
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    // Top maps to the rect's origin y and bottom lies below it by the rect's height.
    const float bottom = top + rect.size.height / high;
    for (int i = 0; i < allocatedQuads_; ++i) {
        ColorTexQuad& quad = quads_[i];
        quad.bottomLeft.texCoord = TexCoord(left, bottom);
        quad.bottomRight.texCoord = TexCoord(right, bottom);
        quad.topLeft.texCoord = TexCoord(left, top);
        quad.topRight.texCoord = TexCoord(right, top);
    }
}

void ParticleSystemQuad::updateQuadWithParticle(ParticleRecord* p, const Vec2& position) {
    ColorTexQuad& quad = quads_[particleIndex_];
    const float alpha = p->color.a;
    // With opacityModifyRGB_, RGB is premultiplied; r 1 and alpha 0.5 give r 127 and alpha 127.
    const float premultiply = opacityModifyRGB_ ? alpha : 1.0f;
    const Color4B color(static_cast<uint8_t>(p->color.r * premultiply * 255),
                        static_cast<uint8_t>(p->color.g * premultiply * 255),
                        static_cast<uint8_t>(p->color.b * premultiply * 255),
                        static_cast<uint8_t>(alpha * 255));
    quad.bottomLeft.color = quad.bottomRight.color = quad.topLeft.color = quad.topRight.color = color;

    // Half the particle size, so the square is centred on position.
    const float h = p->size / 2;
    const float x = position.x;
    const float y = position.y;
    // An unrotated particle skips the trigonometry and uses axis-aligned corners.
    if (p->rotation != 0) {
        // Each corner offset (±h, ±h) is rotated by minus the rotation, converted to radians,
        // about the particle's position.
        const float rho = -p->rotation * kRadiansPerDegree;
        const float c = std::cos(rho);
        const float s = std::sin(rho);
        const float x1 = -h;
        const float y1 = -h;
        const float x2 = h;
        const float y2 = h;
        quad.bottomLeft.position.x = x1 * c - y1 * s + x;
        quad.bottomLeft.position.y = x1 * s + y1 * c + y;
        quad.bottomRight.position.x = x2 * c - y1 * s + x;
        quad.bottomRight.position.y = x2 * s + y1 * c + y;
        quad.topRight.position.x = x2 * c - y2 * s + x;
        quad.topRight.position.y = x2 * s + y2 * c + y;
        quad.topLeft.position.x = x1 * c - y2 * s + x;
        quad.topLeft.position.y = x1 * s + y2 * c + y;
    } else {
        quad.bottomLeft.position.x = x - h;
        quad.bottomLeft.position.y = y - h;
        quad.bottomRight.position.x = x + h;
        quad.bottomRight.position.y = y - h;
        quad.topLeft.position.x = x - h;
        quad.topLeft.position.y = y + h;
        quad.topRight.position.x = x + h;
        quad.topRight.position.y = y + h;
    }
}

std::string ParticleSystemQuad::getDescription() const {
    // snprintf truncates a description longer than the buffer instead of overflowing it.
    char text[80];
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", tag_,
                  totalParticles_);
    return text;
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The quads of a system without a texture would sample texture 0.
    if (!renderer || !texture_ || particleIndex_ <= 0) return;
    // Only the particleIndex_ quads written in the last update are drawn.
    quadCommand_.init(globalZOrder_, texture_->getName(), glProgramState_, blendFunc_, quads_, particleIndex_,
                      transform, flags);
    renderer->addCommand(&quadCommand_);
}

} // namespace ember
