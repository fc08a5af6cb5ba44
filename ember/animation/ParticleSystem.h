#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/sprites/TextureProtocol.h"

#include <cstdint>

namespace ember {

class Texture2D;

// One particle slot. Positions are relative to the emitter's reference point
// at birth (see ParticleSystem::PositionType); angles in degrees unless named.
struct ParticleRecord {
    Vec2 position;
    Vec2 startPosition;
    Color4F color;
    Color4F deltaColor; // per second
    float size = 0;
    float deltaSize = 0;
    float rotation = 0;
    float deltaRotation = 0;
    float timeToLive = 0; // seconds
    uint32_t atlasIndex = 0;
    // Gravity mode.
    Vec2 direction; // points per second
    float radialAccel = 0;
    float tangentialAccel = 0;
    // Radius mode.
    float angle = 0;            // radians
    float degreesPerSecond = 0; // radians per second
    float radius = 0;
    float deltaRadius = 0;
};

// A node that emits short-lived particles at a steady rate and moves them on
// the processor every frame (updated at priority 1, after the priority-0
// updates, while the node runs). All particle memory is allocated at
// initialisation; dead particles are replaced by the last live one, so a
// frame allocates nothing. Variances spread a value by +-variance with
// uniform random numbers from the system's own seedable source.
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode : int32_t { GRAVITY = 0, RADIUS = 1 };
    // FREE: live particles stay where they were born in the world; RELATIVE:
    // they follow the node's position in its parent; GROUPED: they move with
    // the node.
    enum class PositionType : int32_t { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;

    // The random source every system draws from: uniform in [-1, 1).
    // Seeding makes a run repeatable.
    static void seedRandom(uint32_t seed);
    static float random11();

    ~ParticleSystem() override;

    // 150 particles.
    bool init() override;
    // False for a count that is not positive or memory that cannot be had.
    virtual bool initWithTotalParticles(int numberOfParticles);

    // Adds one particle in the next free slot; false when all are in use.
    bool addParticle();
    // Live particles and the number of slots.
    int getParticleCount() const { return particleCount_; }
    bool isFull() const { return particleCount_ == totalParticles_; }
    virtual int getTotalParticles() const { return totalParticles_; }
    // False (nothing changes) for a count that is not positive or memory that
    // cannot be had; then the emission rate becomes count / life.
    virtual bool setTotalParticles(int totalParticles);

    // Starts emitting again; live particles die at the next update.
    void resetSystem();
    // Stops emitting; live particles play out.
    void stopSystem();
    bool isActive() const { return isActive_; }

    // dt in seconds; a NaN or infinite one counts as 0.
    void update(float dt) override;
    void updateWithNoTime() { update(0.0f); }
    void onEnter() override;
    void onExit() override;

    // When the last particle dies the node leaves its parent (kept alive
    // until the end of the frame, as it is inside its own update).
    bool isAutoRemoveOnFinish() const { return isAutoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool autoRemove) { isAutoRemoveOnFinish_ = autoRemove; }

    // Retained.
    Texture2D* getTexture() const override { return texture_; }
    void setTexture(Texture2D* texture) override;
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    bool isBlendAdditive() const;
    void setBlendAdditive(bool additive);
    void setOpacityModifyRGB(bool modify) override { opacityModifyRGB_ = modify; }
    bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }

    // Scale and rotation changes mark the system's transform dirty until
    // the next update.
    using Node::setScale;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setRotation(float rotation) override;
    bool isTransformSystemDirty() const { return transformSystemDirty_; }

    // Emitter parameters (plain fields).
    Mode getEmitterMode() const { return emitterMode_; }
    void setEmitterMode(Mode mode) { emitterMode_ = mode; }
    PositionType getPositionType() const { return positionType_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    float getElapsed() const { return elapsed_; }
    const Vec2& getSourcePosition() const { return sourcePosition_; }
    void setSourcePosition(const Vec2& position) { sourcePosition_ = position; }
    const Vec2& getPosVar() const { return posVar_; }
    void setPosVar(const Vec2& variance) { posVar_ = variance; }
    float getLife() const { return life_; }
    void setLife(float life) { life_ = life; }
    float getLifeVar() const { return lifeVar_; }
    void setLifeVar(float variance) { lifeVar_ = variance; }
    float getAngle() const { return angle_; }
    void setAngle(float angle) { angle_ = angle; }
    float getAngleVar() const { return angleVar_; }
    void setAngleVar(float variance) { angleVar_ = variance; }
    float getStartSize() const { return startSize_; }
    void setStartSize(float size) { startSize_ = size; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float variance) { startSizeVar_ = variance; }
    float getEndSize() const { return endSize_; }
    void setEndSize(float size) { endSize_ = size; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float variance) { endSizeVar_ = variance; }
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColor(const Color4F& color) { startColor_ = color; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setStartColorVar(const Color4F& variance) { startColorVar_ = variance; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColor(const Color4F& color) { endColor_ = color; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setEndColorVar(const Color4F& variance) { endColorVar_ = variance; }
    float getStartSpin() const { return startSpin_; }
    void setStartSpin(float spin) { startSpin_ = spin; }
    float getStartSpinVar() const { return startSpinVar_; }
    void setStartSpinVar(float variance) { startSpinVar_ = variance; }
    float getEndSpin() const { return endSpin_; }
    void setEndSpin(float spin) { endSpin_ = spin; }
    float getEndSpinVar() const { return endSpinVar_; }
    void setEndSpinVar(float variance) { endSpinVar_ = variance; }
    float getEmissionRate() const { return emissionRate_; }
    void setEmissionRate(float rate) { emissionRate_ = rate; }

    // Gravity mode.
    const Vec2& getGravity() const { return gravity_; }
    void setGravity(const Vec2& gravity) { gravity_ = gravity; }
    float getSpeed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    float getSpeedVar() const { return speedVar_; }
    void setSpeedVar(float variance) { speedVar_ = variance; }
    float getTangentialAccel() const { return tangentialAccel_; }
    void setTangentialAccel(float accel) { tangentialAccel_ = accel; }
    float getTangentialAccelVar() const { return tangentialAccelVar_; }
    void setTangentialAccelVar(float variance) { tangentialAccelVar_ = variance; }
    float getRadialAccel() const { return radialAccel_; }
    void setRadialAccel(float accel) { radialAccel_ = accel; }
    float getRadialAccelVar() const { return radialAccelVar_; }
    void setRadialAccelVar(float variance) { radialAccelVar_ = variance; }
    bool getRotationIsDir() const { return rotationIsDir_; }
    void setRotationIsDir(bool follows) { rotationIsDir_ = follows; }

    // Radius mode.
    float getStartRadius() const { return startRadius_; }
    void setStartRadius(float radius) { startRadius_ = radius; }
    float getStartRadiusVar() const { return startRadiusVar_; }
    void setStartRadiusVar(float variance) { startRadiusVar_ = variance; }
    float getEndRadius() const { return endRadius_; }
    void setEndRadius(float radius) { endRadius_ = radius; }
    float getEndRadiusVar() const { return endRadiusVar_; }
    void setEndRadiusVar(float variance) { endRadiusVar_ = variance; }
    float getRotatePerSecond() const { return rotatePerSecond_; }
    void setRotatePerSecond(float degrees) { rotatePerSecond_ = degrees; }
    float getRotatePerSecondVar() const { return rotatePerSecondVar_; }
    void setRotatePerSecondVar(float variance) { rotatePerSecondVar_ = variance; }

    // The live particles, slots 0 .. getParticleCount() - 1.
    const ParticleRecord* getParticles() const { return particles_; }

protected:
    ParticleSystem() = default;

    void initParticle(ParticleRecord* particle);
    // Writes the particle's quad (slot = particleIndex_) at position, in
    // node space.
    virtual void updateQuadWithParticle(ParticleRecord* particle, const Vec2& position);
    // After every update of a visible system.
    virtual void postStep() {}
    virtual void updateBlendFunc();
    // Grows or shrinks the particle array to count slots, zeroed; false when
    // memory cannot be had (the old array stays).
    bool allocateParticles(int count);

    bool isAutoRemoveOnFinish_ = false;
    float elapsed_ = 0;
    Vec2 gravity_;
    float speed_ = 0;
    float speedVar_ = 0;
    float tangentialAccel_ = 0;
    float tangentialAccelVar_ = 0;
    float radialAccel_ = 0;
    float radialAccelVar_ = 0;
    bool rotationIsDir_ = false;
    float startRadius_ = 0;
    float startRadiusVar_ = 0;
    float endRadius_ = 0;
    float endRadiusVar_ = 0;
    float rotatePerSecond_ = 0;
    float rotatePerSecondVar_ = 0;
    ParticleRecord* particles_ = nullptr; // owned, calloc'd
    float emitCounter_ = 0;
    int particleIndex_ = 0;
    bool transformSystemDirty_ = false;
    int allocatedParticles_ = 0;
    bool isActive_ = true;
    int particleCount_ = 0;
    float duration_ = 0;
    Vec2 sourcePosition_;
    Vec2 posVar_;
    float life_ = 0;
    float lifeVar_ = 0;
    float angle_ = 0;
    float angleVar_ = 0;
    Mode emitterMode_ = Mode::GRAVITY;
    float startSize_ = 0;
    float startSizeVar_ = 0;
    float endSize_ = 0;
    float endSizeVar_ = 0;
    Color4F startColor_;
    Color4F startColorVar_;
    Color4F endColor_;
    Color4F endColorVar_;
    float startSpin_ = 0;
    float startSpinVar_ = 0;
    float endSpin_ = 0;
    float endSpinVar_ = 0;
    float emissionRate_ = 0;
    int totalParticles_ = 0;
    Texture2D* texture_ = nullptr; // retained
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    bool opacityModifyRGB_ = false;
    int yCoordFlipped_ = 1;
    PositionType positionType_ = PositionType::FREE;
};

} // namespace ember
