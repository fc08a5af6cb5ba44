// The frame rules, counted and never timed: in the steady state of a scene of
// moving sprites a frame makes no heap allocation, and quads go out in one
// draw call per run of one material. This binary counts every operator new
// (and, outside the sanitizer build, every malloc from its own code) through
// the benchmark's heap counter.

#include "tests/support/HeapCounter.h"
#include "tests/support/MovingSprites.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Texture2D.h"
#include "host/app/ProcessState.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/HeadlessGLContext.h"
#include "tests/support/SurfacelessView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ember {
namespace {

constexpr float kWidth = 960;
constexpr float kHeight = 540;
constexpr int kSprites = 300;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 60;

struct FrameCounts {
    uint64_t allocations = 0;
    std::vector<uint64_t> drawCalls; // one entry per counted frame
    bool moved = false;
};

class FrameRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!context_.isCurrent()) GTEST_SKIP() << context_.error();
        host::Clock::install(&clock_);
        auto* view = new test::SurfacelessView(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        const unsigned char red[3] = {230, 60, 60};
        const unsigned char blue[3] = {60, 90, 230};
        textures_[0] = bench::makeSolidTexture(red);
        textures_[1] = bench::makeSolidTexture(blue);
        ASSERT_NE(textures_[0], nullptr);
        ASSERT_NE(textures_[1], nullptr);
        // A counter that never moved would pass every check.
        ASSERT_GT(bench::heapAllocations(), 0u) << "the heap counter is not hooked in";
    }

    void TearDown() override {
        host::ProcessState::resetAll();
        for (Texture2D*& texture : textures_)
            safeRelease(texture);
        Configuration::destroyInstance();
    }

    static Director* director() { return Director::getInstance(); }

    // Runs the scene through the director's frame loop on the virtual 60 Hz
    // clock and counts the frames after the warm-up.
    FrameCounts run(Scene* scene, Sprite* first) {
        FrameCounts counts;
        counts.drawCalls.assign(kFrames, 0);
        director()->replaceScene(scene);
        PoolManager::getInstance()->getCurrentPool()->clear();
        for (int i = 0; i < kWarmUpFrames; ++i)
            step();

        const Vec2 start = first->getPosition();
        const uint64_t before = bench::heapAllocations();
        for (int i = 0; i < kFrames; ++i) {
            step();
            counts.drawCalls[i] = director()->getRenderer()->getDrawnBatches();
            if (first->getPosition() != start) counts.moved = true;
        }
        counts.allocations = bench::heapAllocations() - before;
        return counts;
    }

    void step() {
        clock_.advanceMicroseconds(host::VirtualClock::kMicrosecondsPerFrameAt60Hz);
        director()->mainLoop();
    }

    test::HeadlessGLContext context_;
    host::VirtualClock clock_;
    Texture2D* textures_[2] = {nullptr, nullptr};
};

TEST_F(FrameRulesTest, SpritesOfOneTextureAllocateNothingAndDrawInOneCall) {
    Scene* scene = Scene::create();
    Sprite* first = bench::addMovingSprites(scene, kSprites, textures_, 1, kWidth, kHeight);
    ASSERT_NE(first, nullptr);
    const FrameCounts counts = run(scene, first);
    EXPECT_TRUE(counts.moved);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.drawCalls, std::vector<uint64_t>(kFrames, 1));
}

TEST_F(FrameRulesTest, EachRunOfOneTextureIsOneDrawCall) {
    struct Case {
        const char* name;
        int runs;         // runs of sprites sharing a texture, in scene order
        int spritesEach;  // sprites per run
        int textureCount; // textures taken in turn inside a run
    };
    const Case cases[] = {
        {"two runs", 2, kSprites / 2, 1},
        {"texture alternating from sprite to sprite", 1, kSprites, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        Sprite* first = nullptr;
        for (int run = 0; run < c.runs; ++run) {
            Sprite* made = bench::addMovingSprites(scene, c.spritesEach, &textures_[run % 2], c.textureCount,
                                                   kWidth, kHeight);
            ASSERT_NE(made, nullptr);
            if (!first) first = made;
        }
        const uint64_t expectedDraws = c.textureCount == 1 ? static_cast<uint64_t>(c.runs) : kSprites;
        const FrameCounts counts = run(scene, first);
        EXPECT_TRUE(counts.moved);
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.drawCalls, std::vector<uint64_t>(kFrames, expectedDraws));
    }
}

} // namespace
} // namespace ember
