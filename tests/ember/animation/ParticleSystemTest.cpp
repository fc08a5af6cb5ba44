/*
 * Checks a quad particle system and its fire preset against preset values, emission pacing under
 * the slot cap, finite durations, quad corners under spin, dead-particle removal, auto-removal,
 * bad deltas and counts, blend choice per texture, update order, a seeded golden summary and one
 * rendered frame. Every test runs on a fixture that brings up a 320×180 pixel-test director and
 * then seeds the particle random generator with 1, so random variances repeat from run to run.
 * `stillSystem` builds cases with every variance at 0, so the expected numbers can be traced by
 * hand.
 */
#include "ember/animation/ParticleFire.h"
#include "ember/animation/ParticleSystemQuad.h"

#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "tests/support/DirectorPixelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;

// A system with every variance 0: particles are born at (100, 100) (grouped,
// so drawn where they are), sized 54, living `life` seconds, not moving.
ParticleSystemQuad* stillSystem(int total, float life) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(total);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setSourcePosition(Vec2(100, 100));
    system->setLife(life);
    system->setStartSize(54);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // The quad test expects these colours as (255, 127, 63, 127): 0.5 × 255 = 127.5 and 0.25 × 255
    // = 63.75 both come out truncated.
    system->setStartColor(Color4F(1, 0.5f, 0.25f, 0.5f));
    system->setEndColor(Color4F(1, 0.5f, 0.25f, 0.5f));
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    return system;
}

Texture2D* solidTexture(bool premultiplied) {
    // A 4×4 image of 4-byte pixels with every byte 255, so it is opaque white. The premultiplied
    // flag is the only thing that differs between the textures the blend test uses.
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    Image image;
    auto* texture = new Texture2D();
    image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, premultiplied);
    texture->initWithImage(&image);
    // Autoreleased like the `create()` results, so callers take it without a matching release.
    texture->autorelease();
    return texture;
}

class ParticleSystemTest : public test::DirectorPixelTest {
protected:
    ParticleSystemTest() : DirectorPixelTest(320, 180) {}
    void SetUp() override {
        DirectorPixelTest::SetUp();
        // Seeding after the director is up gives every test, and the golden summary above all, the
        // same random sequence.
        ParticleSystem::seedRandom(1);
    }
};

TEST_F(ParticleSystemTest, FirePreset) {
    ParticleFire* fire = ParticleFire::create();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getTotalParticles(), 250);
    EXPECT_EQ(fire->getDuration(), ParticleSystem::DURATION_INFINITY);
    EXPECT_EQ(fire->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(fire->getGravity(), Vec2(0, 0));
    EXPECT_EQ(fire->getSpeed(), 60);
    EXPECT_EQ(fire->getSpeedVar(), 20);
    EXPECT_EQ(fire->getAngle(), 90);
    EXPECT_EQ(fire->getAngleVar(), 10);
    EXPECT_EQ(fire->getPosition(), Vec2(width_ / 2.0f, 60));
    EXPECT_EQ(fire->getPosVar(), Vec2(40, 20));
    EXPECT_EQ(fire->getLife(), 3);
    EXPECT_EQ(fire->getLifeVar(), 0.25f);
    EXPECT_EQ(fire->getStartSize(), 54);
    EXPECT_EQ(fire->getStartSizeVar(), 10);
    EXPECT_EQ(fire->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // The rate is total over life: 250 / 3 ≈ 83.3 per second, enough to refill the whole pool in
    // one lifetime.
    EXPECT_FLOAT_EQ(fire->getEmissionRate(), 250.0f / 3);
    EXPECT_EQ(fire->getStartColor(), Color4F(0.76f, 0.25f, 0.12f, 1.0f));
    EXPECT_EQ(fire->getEndColor(), Color4F(0, 0, 0, 1));
    EXPECT_TRUE(fire->isBlendAdditive());
    ASSERT_NE(fire->getTexture(), nullptr);
    EXPECT_EQ(fire->getTexture(), ParticleFire::getDefaultTexture()); // one cached spot
    EXPECT_EQ(fire->getTexture()->getPixelsWide(), 32);
    EXPECT_EQ(fire->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 250>");
}

TEST_F(ParticleSystemTest, EmitsAtItsRateAndPausesWhileEverySlotIsInUse) {
    ParticleFire* fire = ParticleFire::create();
    fire->update(0.1f); // 0.1 s owes one particle per 0.012 s: 8
    EXPECT_EQ(fire->getParticleCount(), 8);
    int most = 0;
    for (int frame = 0; frame < 600; ++frame) { // 10 s
        fire->update(1.0f / 60);
        most = std::max(most, fire->getParticleCount());
    }
    // The count never passes the 250 slots, yet ends near full. At 83.3 per second, with lives of
    // 3 ± 0.25 s, the system would want about 250 alive, so emission keeps reaching the cap and
    // pausing.
    EXPECT_LE(most, 250);
    EXPECT_GE(fire->getParticleCount(), 240);
}

TEST_F(ParticleSystemTest, AFiniteDurationStopsEmittingAndLetsParticlesPlayOut) {
    ParticleSystemQuad* system = stillSystem(100, 5);
    system->setEmissionRate(10);
    system->setDuration(2);
    for (int i = 0; i < 8; ++i)
        system->update(0.25f); // elapsed 2, not yet beyond
    EXPECT_TRUE(system->isActive());
    system->update(0.25f);
    EXPECT_FALSE(system->isActive());
    // Elapsed stops at the duration (2) rather than running on to 2.25.
    EXPECT_EQ(system->getElapsed(), 2);
    const int live = system->getParticleCount();
    EXPECT_GT(live, 0);
    system->update(0.25f);
    // No particle is added once inactive, and with a life of 5 s none has died yet, so the count
    // holds.
    EXPECT_EQ(system->getParticleCount(), live);
}

TEST_F(ParticleSystemTest, QuadCornersFollowSizeAndRotation) {
    struct Case {
        float spin;
        Vec2 bottomLeft, topRight;
    };
    // A size of 54 centred on (100, 100) puts the corners at 100 ± 27, giving 73 and 127. A spin
    // of 90 swaps which y each corner takes.
    const Case cases[] = {
        {0, {73, 73}, {127, 127}},
        {90, {73, 127}, {127, 73}}, // clockwise: the bottom-left corner goes to the top-left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spin);
        ParticleSystemQuad* system = stillSystem(1, 1);
        system->setStartSpin(c.spin);
        system->setEndSpin(c.spin);
        system->addParticle();
        // A zero delta still builds the quads for the particle just added.
        system->update(0);
        ASSERT_EQ(system->getDrawnQuadCount(), 1);
        const ColorTexQuad& quad = system->getQuads()[0];
        EXPECT_NEAR(quad.bottomLeft.position.x, c.bottomLeft.x, 1e-3);
        EXPECT_NEAR(quad.bottomLeft.position.y, c.bottomLeft.y, 1e-3);
        EXPECT_NEAR(quad.topRight.position.x, c.topRight.x, 1e-3);
        EXPECT_NEAR(quad.topRight.position.y, c.topRight.y, 1e-3);
        EXPECT_EQ(quad.bottomLeft.color, Color4B(255, 127, 63, 127)); // straight: no texture
    }
}

TEST_F(ParticleSystemTest, ADeadParticleIsReplacedByTheLastLiveOne) {
    ParticleSystemQuad* system = stillSystem(3, 1);
    system->addParticle(); // dies after 1 s
    system->setLife(5);
    system->setSourcePosition(Vec2(10, 10));
    system->addParticle();
    system->setSourcePosition(Vec2(20, 20));
    system->addParticle();
    // After 1.5 s the first particle (life 1) is dead. The last one, at (20, 20), moves into slot
    // 0, and both survivors have 5 − 1.5 = 3.5 s left.
    system->update(1.5f);
    ASSERT_EQ(system->getParticleCount(), 2);
    EXPECT_EQ(system->getParticles()[0].position, Vec2(20, 20));
    EXPECT_EQ(system->getParticles()[1].position, Vec2(10, 10));
    // The moved particle was updated too, not skipped.
    EXPECT_FLOAT_EQ(system->getParticles()[0].timeToLive, 3.5f);
    EXPECT_FLOAT_EQ(system->getParticles()[1].timeToLive, 3.5f);
}

TEST_F(ParticleSystemTest, AutoRemoveLeavesTheParentInTheUpdateTheLastParticleDies) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    tick();
    ParticleSystemQuad* system = stillSystem(4, 0.25f);
    system->setAutoRemoveOnFinish(true);
    system->setEmissionRate(100);
    system->setDuration(0.05f);
    scene->addChild(system); // the scene holds the only reference
    tick();                  // emits, then stops
    EXPECT_EQ(system->getParent(), scene);
    EXPECT_GT(system->getParticleCount(), 0);
    tick();
    tick();
    // Only the camera is left, so the system removed itself from the scene within these ticks once
    // its 0.25 s particles had died.
    EXPECT_EQ(scene->getChildrenCount(), 1); // the default camera only

    // Without a parent it only stops updating.
    ParticleSystemQuad* orphan = stillSystem(1, 0.1f);
    // Retained because no parent holds it across the updates below.
    orphan->retain();
    orphan->setAutoRemoveOnFinish(true);
    orphan->addParticle();
    // Half a second outlives the 0.1 s life, so the one particle dies and nothing removes the
    // orphan.
    orphan->update(0.5f);
    EXPECT_EQ(orphan->getParticleCount(), 0);
    orphan->release();
}

// A delta that is not a number of seconds counts as none: the system goes
// on emitting at its rate and its particles live on.
TEST_F(ParticleSystemTest, ADeltaThatIsNotFiniteCountsAsNone) {
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        SCOPED_TRACE(bad);
        ParticleSystemQuad* system = stillSystem(100, 5);
        system->setEmissionRate(8); // one each 1/8 s
        // 0.3125 s at 8 per second is 2.5 particles owed, of which 2 are emitted.
        system->update(0.3125f);
        ASSERT_EQ(system->getParticleCount(), 2);
        system->update(bad);
        EXPECT_EQ(system->getParticleCount(), 2);
        // Elapsed is still the first step's 0.3125 s: the bad delta added nothing.
        EXPECT_EQ(system->getElapsed(), 0.3125f);
        system->update(0.3125f);
        EXPECT_EQ(system->getParticleCount(), 4);
        EXPECT_TRUE(system->isActive());
    }
}

TEST_F(ParticleSystemTest, RefusesCountsThatAreNoParticlesAndStaysFiniteWithoutLife) {
    // A count below 1 makes no system at all.
    EXPECT_EQ(ParticleSystemQuad::create(0), nullptr);
    EXPECT_EQ(ParticleSystemQuad::create(-3), nullptr);
    ParticleSystemQuad* system = stillSystem(2, 0);
    // A refused resize keeps the old count of 2.
    EXPECT_FALSE(system->setTotalParticles(0));
    EXPECT_EQ(system->getTotalParticles(), 2);
    system->setEmissionRate(5);
    EXPECT_TRUE(system->setTotalParticles(8));
    // A derived rate would divide the new total by a life of 0, so the set rate of 5 stays.
    EXPECT_EQ(system->getEmissionRate(), 5); // no rate from a life of 0
    system->addParticle();
    const ParticleRecord& born = system->getParticles()[0];
    // With a life of 0, the per-second changes of colour, size and rotation must not come out
    // infinite or NaN.
    EXPECT_TRUE(std::isfinite(born.deltaColor.r) && std::isfinite(born.deltaSize) &&
                std::isfinite(born.deltaRotation));
    system->update(0.1f);
    // A particle with no life is gone after its first update.
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, BlendFollowsTheTexturesAlpha) {
    struct Case {
        const char* name;
        int texture; // 0 none, 1 premultiplied, 2 straight
        BlendFunc afterTexture;
        bool modifiesRGB;
        BlendFunc notAdditive;
    };
    // Only a premultiplied texture turns on opacity-modifies-RGB. Leaving additive mode returns to
    // the blend the texture chose, not to a fixed one.
    const Case cases[] = {
        {"no texture", 0, BlendFunc::PREMULTIPLIED_ALPHA, false, BlendFunc::PREMULTIPLIED_ALPHA},
        {"premultiplied", 1, BlendFunc::PREMULTIPLIED_ALPHA, true, BlendFunc::PREMULTIPLIED_ALPHA},
        {"straight", 2, BlendFunc::STRAIGHT_ALPHA, false, BlendFunc::STRAIGHT_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* system = ParticleSystemQuad::create(4);
        if (c.texture) system->setTexture(solidTexture(c.texture == 1));
        EXPECT_EQ(system->getBlendFunc(), c.afterTexture);
        EXPECT_EQ(system->isOpacityModifyRGB(), c.modifiesRGB);
        system->setBlendAdditive(true);
        EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
        system->setBlendAdditive(false);
        EXPECT_EQ(system->getBlendFunc(), c.notAdditive);
    }
}

TEST_F(ParticleSystemTest, UpdatesAfterThePriorityZeroUpdatesAndScalingMarksTheTransform) {
    // Probe and Recording write into one shared journal, so the order of their updates can be read
    // back.
    struct Probe : Node {
        std::vector<std::string>* journal = nullptr;
        void update(float) override { journal->push_back("node"); }
    };
    struct Recording : ParticleSystemQuad {
        std::vector<std::string>* journal = nullptr;
        void update(float dt) override {
            journal->push_back("particles");
            ParticleSystemQuad::update(dt);
        }
    };
    std::vector<std::string> journal;
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    tick();
    auto* particles = new Recording();
    particles->initWithTotalParticles(4);
    particles->journal = &journal;
    auto* probe = new Probe();
    probe->journal = &journal;
    scene->addChild(particles); // scheduled first, at priority 1
    scene->addChild(probe);
    probe->scheduleUpdate();
    particles->release();
    probe->release();
    tick();
    // The plain node runs first even though the particles were scheduled first. This matches the
    // particles' update running at priority 1, after the priority-0 updates.
    EXPECT_EQ(journal, (std::vector<std::string>{"node", "particles"}));

    particles->setScale(2);
    // Scaling marks the transform dirty, and the next tick's visit clears the mark.
    EXPECT_TRUE(particles->isTransformSystemDirty());
    tick();
    EXPECT_FALSE(particles->isTransformSystemDirty());
}

// Seeded, the fire is the same every run: a golden summary of its particles
// after 2 s (printed in full when it differs).
TEST_F(ParticleSystemTest, ASeededFireIsDeterministic) {
    ParticleFire* fire = ParticleFire::create();
    for (int frame = 0; frame < 120; ++frame)
        fire->update(1.0f / 60);
    double sumX = 0;
    double sumY = 0;
    double sumSize = 0;
    for (int i = 0; i < fire->getParticleCount(); ++i) {
        sumX += fire->getParticles()[i].position.x;
        sumY += fire->getParticles()[i].position.y;
        sumSize += fire->getParticles()[i].size;
    }
    char summary[128];
    std::snprintf(summary, sizeof(summary), "%d %.1f %.1f %.1f", fire->getParticleCount(), sumX, sumY,
                  sumSize);
    // The golden string is the count plus the sums of x, y and size to one decimal place. Any
    // change to the random draws or the emission maths changes it.
    EXPECT_EQ(std::string(summary), "166 -197.9 9858.6 8877.4") << "actual: " << summary;
}

TEST_F(ParticleSystemTest, AFireIsVisibleAfterAFewFrames) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    ParticleFire* fire = ParticleFire::create();
    scene->addChild(fire);
    // Sixteen ticks make 2 s, so each tick here is 1/8 s.
    for (int frame = 0; frame < 16; ++frame) // 2 s
        tick();
    shot("fire");
    // The sample point is the centre column at y 70, just above the emitter's y of 60, where red
    // from the fire's colours should dominate.
    const Rgba base = pixel(width_ / 2, 70);
    EXPECT_GT(base.r, 60) << base;
    EXPECT_GT(base.r, base.b) << base;
    // A far corner stays fully transparent, away from any particle.
    EXPECT_EQ(pixel(5, height_ - 5), (Rgba{0, 0, 0, 0}));
    // All of the fire's particles go out in one draw batch.
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1u);
}

} // namespace
} // namespace ember
