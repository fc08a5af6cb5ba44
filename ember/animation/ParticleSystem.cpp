/*
 * Runs the particle simulation: a shared random source, the fixed slot array, emission, per-frame
 * movement and texture blend bookkeeping. update first emits new particles from a time counter. It
 * then walks the live slots, ages each one, moves it by the gravity or radius rules, and passes
 * its drawn position to updateQuadWithParticle, which subclasses fill in. Dead particles are
 * swapped with the last live one, so slots 0 .. particleCount_ - 1 stay packed. The scale and
 * rotation setters only raise transformSystemDirty_, which update lowers again.
 */
#include "ember/animation/ParticleSystem.h"

#include "ember/foundation/math/Angles.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ember {

namespace {

// A 31-bit linear congruential source, one for every system: the same seed
// gives the same particles whatever else in the process draws random numbers.
uint32_t randomState = 1;

// Each channel is drawn in its own statement, so the draws happen in r, g, b, a order and a seed
// replays the same colours; as constructor arguments their order would be unspecified. Example:
// base 0.9 with spread 0.2 can reach 1.1, which is clamped to 1.
Color4F clampedColor(const Color4F& base, const Color4F& variance) {
    auto channel = [](float value, float spread) {
        return std::clamp(value + spread * ParticleSystem::random11(), 0.0f, 1.0f);
    };
    const float r = channel(base.r, variance.r);
    const float g = channel(base.g, variance.g);
    const float b = channel(base.b, variance.b);
    const float a = channel(base.a, variance.a);
    return Color4F(r, g, b, a);
}

} // namespace

void ParticleSystem::seedRandom(uint32_t seed) {
    randomState = seed;
}

float ParticleSystem::random11() {
    // One linear congruential step, modulo 2^32 through unsigned wrap-around. The top 31 bits,
    // divided by 2^31, fall between 0 and 1, then are doubled and shifted to about -1 .. 1.
    randomState = randomState * 1103515245u + 12345u;
    const uint32_t value = (randomState >> 1) & 0x7FFFFFFFu;
    return static_cast<float>(value) * (1.0f / 2147483648.0f) * 2.0f - 1.0f;
}

ParticleSystem::~ParticleSystem() {
    // The array came from calloc, so it goes back with free.
    std::free(particles_);
    safeRelease(texture_);
}

bool ParticleSystem::init() {
    return initWithTotalParticles(150);
}

bool ParticleSystem::allocateParticles(int count) {
    if (count <= 0) return false;
    // The new array is allocated before the old one is freed, so a failure leaves the old slots in
    // place. Live particles are not copied over: every slot starts zeroed.
    auto* grown =
        static_cast<ParticleRecord*>(std::calloc(static_cast<size_t>(count), sizeof(ParticleRecord)));
    if (!grown) return false;
    std::free(particles_);
    particles_ = grown;
    allocatedParticles_ = count;
    return true;
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    if (!allocateParticles(numberOfParticles)) return false;
    totalParticles_ = numberOfParticles;
    particleCount_ = 0;
    particleIndex_ = 0;
    isActive_ = true;
    // Only these defaults are reset; emitter parameters such as life and rate keep their values
    // and are set by subclasses such as the fire preset.
    blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    positionType_ = PositionType::FREE;
    emitterMode_ = Mode::GRAVITY;
    isAutoRemoveOnFinish_ = false;
    transformSystemDirty_ = false;
    return true;
}

bool ParticleSystem::setTotalParticles(int totalParticles) {
    if (totalParticles <= 0) return false;
    // Only ever grows the array; a smaller count keeps the larger allocation and just lowers the
    // limit.
    if (totalParticles > allocatedParticles_ && !allocateParticles(totalParticles)) return false;
    totalParticles_ = totalParticles;
    // Keeps the live range inside the new limit; resetSystem then marks what remains to die at the
    // next update.
    particleCount_ = std::min(particleCount_, totalParticles_);
    // A life of 0 would make the rate infinite; such particles die unseen
    // anyway.
    if (life_ > 0) emissionRate_ = static_cast<float>(totalParticles_) / life_;
    resetSystem();
    return true;
}

bool ParticleSystem::addParticle() {
    // Slots are packed, so the next free one is always particles_[particleCount_].
    if (particleCount_ >= totalParticles_) return false;
    initParticle(&particles_[particleCount_]);
    ++particleCount_;
    return true;
}

void ParticleSystem::initParticle(ParticleRecord* p) {
    // Example: life 3 with lifeVar 0.25 gives 2.75 .. 3.25 s; a variance larger than the life can
    // reach 0, and such a particle is removed in its first update.
    p->timeToLive = std::max(0.0f, life_ + lifeVar_ * random11());
    // A particle born dead goes in this update; its rates must stay finite.
    const float perSecond = p->timeToLive > 0 ? 1.0f / p->timeToLive : 0.0f;

    // sourcePosition_ offsets the spawn point from the node; posVar_ spreads each axis with its
    // own draw.
    p->position.x = sourcePosition_.x + posVar_.x * random11();
    p->position.y = sourcePosition_.y + posVar_.y * random11();

    const Color4F start = clampedColor(startColor_, startColorVar_);
    const Color4F end = clampedColor(endColor_, endColorVar_);
    p->color = start;
    p->deltaColor = Color4F((end.r - start.r) * perSecond, (end.g - start.g) * perSecond,
                            (end.b - start.b) * perSecond, (end.a - start.a) * perSecond);

    const float startSize = std::max(0.0f, startSize_ + startSizeVar_ * random11());
    p->size = startSize;
    // The end-size sentinel keeps the size constant and skips one random draw, which shifts every
    // later draw in the sequence.
    if (endSize_ == START_SIZE_EQUAL_TO_END_SIZE) {
        p->deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, endSize_ + endSizeVar_ * random11());
        p->deltaSize = (endSize - startSize) * perSecond;
    }

    const float startSpin = startSpin_ + startSpinVar_ * random11();
    const float endSpin = endSpin_ + endSpinVar_ * random11();
    p->rotation = startSpin;
    p->deltaRotation = (endSpin - startSpin) * perSecond;

    // Records the reference point at birth: the node's world origin for FREE, its position in the
    // parent for RELATIVE. GROUPED leaves startPosition as it was, since grouped particles are
    // drawn without correction.
    if (positionType_ == PositionType::FREE) {
        p->startPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (positionType_ == PositionType::RELATIVE) {
        p->startPosition = position_;
    }

    // Emission angle in radians, used by both modes. In gravity mode, 90 degrees at speed 60 gives
    // a velocity of (0, 60).
    const float a = (angle_ + angleVar_ * random11()) * kRadiansPerDegree;
    if (emitterMode_ == Mode::GRAVITY) {
        const float s = speed_ + speedVar_ * random11();
        p->direction = Vec2(std::cos(a) * s, std::sin(a) * s);
        p->radialAccel = radialAccel_ + radialAccelVar_ * random11();
        p->tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * random11();
        // The rotation follows the velocity's direction and replaces the start spin; deltaRotation
        // still applies on top.
        if (rotationIsDir_) p->rotation = -std::atan2(p->direction.y, p->direction.x) * kDegreesPerRadian;
    } else {
        const float startRadius = startRadius_ + startRadiusVar_ * random11();
        const float endRadius = endRadius_ + endRadiusVar_ * random11();
        p->radius = startRadius;
        // The sentinel is tested on the field, not on the randomised end radius; the end draw is
        // made either way.
        p->deltaRadius =
            endRadius_ == START_RADIUS_EQUAL_TO_END_RADIUS ? 0 : (endRadius - startRadius) * perSecond;
        p->angle = a;
        // The field holds radians per second despite its name; the conversion happens here.
        p->degreesPerSecond = (rotatePerSecond_ + rotatePerSecondVar_ * random11()) * kRadiansPerDegree;
    }
}

void ParticleSystem::resetSystem() {
    isActive_ = true;
    // Lives set to 0 make the next update remove these particles through its usual swap loop,
    // rather than removing them here.
    elapsed_ = 0;
    for (int i = 0; i < particleCount_; ++i)
        particles_[i].timeToLive = 0;
}

void ParticleSystem::stopSystem() {
    isActive_ = false;
    // elapsed_ = duration_ marks the run as over; clearing the counter keeps banked time from
    // becoming a burst after a later reset.
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Updates are scheduled only while the node is on stage, so a system off stage neither ages
    // nor emits.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::update(float dt) {
    // One NaN or infinite delta would stay in the emit counter and the
    // elapsed time for good and end the emission.
    if (!std::isfinite(dt)) dt = 0.0f;
    // Example: rate 83.3/s gives one particle every 0.012 s; a 0.05 s frame emits four and leaves
    // about 0.002 s in the counter for the next frame.
    if (isActive_ && emissionRate_ > 0) {
        const float rate = 1.0f / emissionRate_;
        // The counter grows only while there is room, so a full pool does not bank time for a
        // burst later.
        if (particleCount_ < totalParticles_) emitCounter_ += dt;
        while (particleCount_ < totalParticles_ && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        // Checked after adding dt: a duration of 2 stops on the first update that takes elapsed
        // past 2.
        if (duration_ != DURATION_INFINITY && duration_ < elapsed_) stopSystem();
    }

    particleIndex_ = 0;
    Vec2 current;
    // The reference point now, in the same space startPosition was recorded in at birth.
    if (positionType_ == PositionType::FREE) {
        current = convertToWorldSpace(Vec2::ZERO);
    } else if (positionType_ == PositionType::RELATIVE) {
        current = position_;
    }
    // Only FREE uses this matrix; the identity fills the other cases.
    const Mat4 worldToNode = positionType_ == PositionType::FREE ? getWorldToNodeTransform() : Mat4::IDENTITY;

    while (particleIndex_ < particleCount_) {
        ParticleRecord* p = &particles_[particleIndex_];
        p->timeToLive -= dt;
        if (p->timeToLive > 0) {
            if (emitterMode_ == Mode::GRAVITY) {
                Vec2 radial;
                // Radial points from the emitter origin to the particle; at the origin the length
                // is 0, radial and tangential stay zero and only gravity acts.
                const float length = std::sqrt(p->position.x * p->position.x + p->position.y * p->position.y);
                if (length > 0) radial = Vec2(p->position.x / length, p->position.y / length);
                const Vec2 tangential(-radial.y, radial.x);
                const Vec2 accel = radial * p->radialAccel + tangential * p->tangentialAccel + gravity_;
                p->direction += accel * dt;
                p->position.x += p->direction.x * dt;
                // yCoordFlipped_ of -1 mirrors vertical motion; the default 1 leaves it as it is.
                p->position.y += p->direction.y * dt * static_cast<float>(yCoordFlipped_);
            } else {
                p->angle += p->degreesPerSecond * dt;
                p->radius += p->deltaRadius * dt;
                // Radius mode recomputes the position on a circle from angle and radius each frame
                // instead of adding up velocities.
                p->position.x = -std::cos(p->angle) * p->radius;
                p->position.y = -std::sin(p->angle) * p->radius * static_cast<float>(yCoordFlipped_);
            }
            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            // Clamped so a shrinking particle never gets a negative size.
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 drawn = p->position;
            // Example for FREE: if the node moved 10 to the right since the particle's birth, now
            // - born is (10,0) in node space when unscaled, and subtracting it keeps the particle
            // where it was in the world.
            if (positionType_ == PositionType::FREE) {
                Vec3 now(current.x, current.y, 0);
                Vec3 born(p->startPosition.x, p->startPosition.y, 0);
                worldToNode.transformPoint(&now);
                worldToNode.transformPoint(&born);
                drawn.x -= now.x - born.x;
                drawn.y -= now.y - born.y;
            } else if (positionType_ == PositionType::RELATIVE) {
                drawn = p->position - (current - p->startPosition);
            }
            updateQuadWithParticle(p, drawn);
            ++particleIndex_;
        } else {
            // The last live particle takes the slot; the index stays so it
            // is updated in turn.
            if (particleIndex_ != particleCount_ - 1) *p = particles_[particleCount_ - 1];
            --particleCount_;
            // Auto-removal fires only when the last particle dies during an update, not when the
            // count is already zero.
            if (particleCount_ == 0 && isAutoRemoveOnFinish_) {
                unscheduleUpdate();
                if (parent_) {
                    // The parent may hold the last reference, and this is
                    // still this node's update: live to the end of the frame.
                    retain();
                    autorelease();
                    parent_->removeChild(this, true);
                }
                // Leaves at once, skipping postStep and leaving transformSystemDirty_ as it was.
                return;
            }
        }
    }
    transformSystemDirty_ = false;
    if (visible_) postStep();
}

void ParticleSystem::setTexture(Texture2D* texture) {
    // The new texture is retained before the old one is released; updateBlendFunc runs even when
    // the texture is unchanged.
    if (texture != texture_) {
        if (texture) texture->retain();
        safeRelease(texture_);
        texture_ = texture;
    }
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    if (!texture_) return;
    opacityModifyRGB_ = false;
    // Only the premultiplied default adapts: a premultiplied texture turns on opacityModifyRGB_, a
    // straight one switches to straight alpha; any other blend is kept.
    if (blendFunc_ == BlendFunc::PREMULTIPLIED_ALPHA) {
        if (texture_->hasPremultipliedAlpha()) {
            opacityModifyRGB_ = true;
        } else {
            blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
        }
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    // An equal blend returns early, so opacityModifyRGB_ is recomputed only on a real change.
    if (blendFunc_ == blendFunc) return;
    blendFunc_ = blendFunc;
    updateBlendFunc();
}

bool ParticleSystem::isBlendAdditive() const {
    return blendFunc_ == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    // Turning additive off picks the blend the texture needs, assuming premultiplied when there is
    // no texture; unlike setBlendFunc it leaves opacityModifyRGB_ alone.
    if (additive) {
        blendFunc_ = BlendFunc::ADDITIVE;
    } else if (!texture_ || texture_->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    } else {
        blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
    }
}

void ParticleSystem::setScale(float scale) {
    // Only raises the flag; update lowers it again after its particle pass.
    transformSystemDirty_ = true;
    Node::setScale(scale);
}

void ParticleSystem::setScaleX(float scaleX) {
    transformSystemDirty_ = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    transformSystemDirty_ = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setRotation(float rotation) {
    transformSystemDirty_ = true;
    Node::setRotation(rotation);
}

// The base system draws nothing; subclasses receive the drawn position here.
void ParticleSystem::updateQuadWithParticle(ParticleRecord*, const Vec2&) {}

} // namespace ember
