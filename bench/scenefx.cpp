// Scene effects drawn headless through the director's frame loop: a
// cross-fade between two full scenes, and particle systems of 1,000 and
// 10,000 particles. Prints CPU time per frame, draw calls per frame and heap
// allocations per frame in steady state. Run from a Release build; see the
// README.

#include "bench/GLTimingHooks.h"
#include "bench/HeadlessStage.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/MovingSprites.h"

#include "ember/animation/ParticleFire.h"
#include "ember/animation/TransitionCrossFade.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/textures/Texture2D.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// Running totals over the frames a Measure is passed to; print divides each by frames to get
// per-frame means.
struct Measure {
    uint64_t frames = 0;
    uint64_t nanos = 0;
    uint64_t finishNanos = 0;
    uint64_t drawCalls = 0;
    uint64_t allocations = 0;
};

class Runner {
public:
    explicit Runner(bench::HeadlessStage* stage) : stage_(stage) {}

    // One frame; adds to m when given.
    void frame(Measure* m = nullptr) {
        // The heap counter, finish total and clock are all read before the frame, so each
        // difference covers stage_->frame() alone.
        const uint64_t allocations = bench::heapAllocations();
        const uint64_t finishBefore = stage_->finishNanos();
        const uint64_t start = bench::nowNanos();
        stage_->frame();
        const uint64_t elapsed = bench::nowNanos() - start;
        // Unmeasured frames still run in full, so warm-up and hand-over frames advance the scene;
        // only the bookkeeping is skipped.
        if (!m) return;
        m->frames += 1;
        m->nanos += elapsed;
        m->finishNanos += stage_->finishNanos() - finishBefore;
        // getDrawnBatches is read after the frame and added as that frame's count, not as a
        // difference like the other fields.
        m->drawCalls += stage_->director()->getRenderer()->getDrawnBatches();
        m->allocations += bench::heapAllocations() - allocations;
    }

private:
    bench::HeadlessStage* stage_;
};

void print(const char* what, const Measure& m, bool steady) {
    // A Measure with no frames divides by 1, so it prints zeros rather than NaN.
    const double frames = m.frames ? static_cast<double>(m.frames) : 1.0;
    // The PASS or FAIL suffix appears only for steady measures and requires zero allocations
    // summed over all measured frames.
    std::printf("%-44s %8.0f us/frame (%6.0f us waiting for the GPU)  %6.1f draw calls/frame  %6.2f "
                "allocations/frame%s\n",
                what, m.nanos / frames / 1000.0, m.finishNanos / frames / 1000.0, m.drawCalls / frames,
                m.allocations / frames, steady ? (m.allocations == 0 ? "  PASS" : "  FAIL") : "");
}

// A full scene: a backdrop and `sprites` moving sprites of two textures.
ember::Scene* fullScene(ember::Texture2D* const* textures, int sprites, const ember::Color4B& backdrop) {
    ember::Scene* scene = ember::Scene::create();
    scene->addChild(ember::LayerColor::create(backdrop), -1);
    bench::addMovingSprites(scene, sprites, textures, 2, kWidth, kHeight);
    return scene;
}

// Runs a first 1,000-sprite scene for 30 frames, then three rounds of cross-fading to a fresh
// scene; it returns false at once if a round ends without next running, otherwise whether every
// round's fade frames allocated nothing.
bool crossFade(Runner& runner, ember::Director* director, ember::Texture2D* const* textures) {
    director->runWithScene(fullScene(textures, 1000, ember::Color4B(40, 40, 80, 255)));
    for (int i = 0; i < 30; ++i)
        runner.frame();
    bool pass = true;
    for (int round = 0; round < 3; ++round) {
        ember::Scene* next = fullScene(textures, 1000, ember::Color4B(80, 40, 40, 255));
        director->replaceScene(ember::TransitionCrossFade::create(0.5f, next));
        Measure enter;
        Measure fade;
        // The first frame after replaceScene is kept apart in enter, so its one-off cost does not
        // swell the fade figures.
        runner.frame(&enter);        // both scenes photographed
        // The first two fade frames are left out as well, so fade holds 24 frames of steady
        // fading.
        for (int i = 0; i < 26; ++i) // the fade, before it ends and hands over
            runner.frame(i < 2 ? nullptr : &fade);
        // Ten more unmeasured frames give the transition time to end and make next the running
        // scene before the check below.
        for (int i = 0; i < 10; ++i)
            runner.frame();
        if (director->getRunningScene() != next) {
            std::printf("FAIL the cross-fade did not hand over\n");
            return false;
        }
        if (round == 2) {
            print("cross-fade, 2 x 1,000 sprites: entering frame", enter, false);
            print("cross-fade, 2 x 1,000 sprites: fading", fade, true);
        }
        // Every round counts toward the verdict, even though only the third is printed.
        pass = pass && fade.allocations == 0;
    }
    return pass;
}

// Swaps in an empty scene for one frame, adds a fire of count particles, runs 240 frames to fill
// it, then measures 120.
bool particles(Runner& runner, ember::Director* director, int count) {
    ember::Scene* scene = ember::Scene::create();
    director->replaceScene(scene);
    runner.frame();
    ember::ParticleFire* fire = ember::ParticleFire::createWithTotalParticles(count);
    // A fire that cannot be made fails the whole run without printing.
    if (!fire) return false;
    fire->setPosVar(ember::Vec2(300, 60)); // spread out, as a wide fire
    scene->addChild(fire);
    for (int i = 0; i < 240; ++i) // 4 s: every slot in use
        runner.frame();
    Measure m;
    for (int i = 0; i < 120; ++i)
        runner.frame(&m);
    char what[64];
    // The live count is printed beside the capacity, since after the fill it may still be below
    // count.
    std::snprintf(what, sizeof(what), "fire, %d particles (%d live)", count, fire->getParticleCount());
    print(what, m, true);
    return m.allocations == 0;
}

} // namespace

int main() {
    std::string error;
    auto stage = bench::HeadlessStage::create(kWidth, kHeight, &error);
    if (!stage) {
        std::fprintf(stderr, "scenefx: no headless stage: %s\n", error.c_str());
        return 1;
    }
    ember::Director* director = stage->director();
    const unsigned char amber[3] = {230, 160, 60};
    const unsigned char teal[3] = {60, 170, 160};
    ember::Texture2D* textures[2] = {bench::makeSolidTexture(amber), bench::makeSolidTexture(teal)};
    if (!textures[0] || !textures[1]) return 1;

    Runner runner(stage.get());
    bool pass = crossFade(runner, director, textures);
    for (int count : {1000, 10000})
        pass = particles(runner, director, count) && pass;
    std::printf("%s no heap allocation per frame in steady state\n", pass ? "PASS" : "FAIL");

    // Both textures are released here, after every benchmark has finished with them.
    for (ember::Texture2D* texture : textures)
        texture->release();
    return pass ? 0 : 1;
}
