// Moving sprites drawn headless through the director's frame loop: CPU time
// per sprite for each phase of the frame, draw calls, and heap allocations
// per frame in steady state. Run from a Release build; see the README.

#include "bench/GLTimingHooks.h"
#include "bench/HeadlessStage.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/MovingSprites.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Texture2D.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
// Each sprite is one quad of four vertices, so a batch of VBO_SIZE vertices holds VBO_SIZE/4
// sprites; main uses this to predict draw calls.
constexpr int kQuadsPerDraw = ember::Renderer::VBO_SIZE / 4;

// Frame boundaries: the director's after-update and after-visit events, and
// the end of the scene's visit, stamped by the last child of the scene. The
// scene renders its queue itself, after the visit and before after-visit.
struct FrameMarks {
    // Set by runCase just before each frame; the after-update listener measures the update from
    // it.
    uint64_t frameStart = 0;
    uint64_t updateNanos = 0;
    uint64_t afterUpdate = 0;
    // A snapshot of the cumulative glClear time, so the after-visit listener can subtract only the
    // clear that happened since.
    uint64_t clearAtUpdate = 0; // glClear time already spent at afterUpdate
    // Written by VisitEndMarker once every sprite has been visited.
    uint64_t visitEnd = 0;
    uint64_t visitNanos = 0;
    uint64_t renderNanos = 0;
};

// Visited after every sprite (highest local order); draws nothing.
class VisitEndMarker : public ember::Node {
public:
    explicit VisitEndMarker(FrameMarks* marks) : marks_(marks) {}
    // Overrides visit without visiting children or queuing any command, so it only stamps the
    // time; as the child of highest order it is reached last.
    void visit(ember::Renderer*, const ember::Mat4&, uint32_t) override {
        marks_->visitEnd = bench::nowNanos();
    }

private:
    FrameMarks* marks_;
};

struct Case {
    int sprites;
    int textures;
};

struct Result {
    Case what;
    // Nanoseconds per sprite per frame for each phase; drawCalls and allocations are per frame.
    double updateNs = 0, visitNs = 0, batchNs = 0, uploadNs = 0, drawNs = 0, finishNs = 0;
    double drawCalls = 0;
    double allocations = 0;
    // Set if the first sprite's position changed during any measured frame.
    bool moved = false;
};

ember::Scene* buildScene(const Case& c, ember::Texture2D* const textures[2], FrameMarks* marks,
                         ember::Sprite** first) {
    ember::Scene* scene = ember::Scene::create();
    if (!scene) return nullptr;
    // If the marker cannot be made, the scene is built without it and visitEnd is never updated.
    auto* marker = new (std::nothrow) VisitEndMarker(marks);
    if (marker) {
        scene->addChild(marker, std::numeric_limits<int>::max());
        // The reference from new is dropped once the scene has been given the marker.
        marker->release();
    }
    *first = bench::addMovingSprites(scene, c.sprites, textures, c.textures, kWidth, kHeight);
    // Null when the sprites could not be added, which runCase reports as a failed case.
    return *first ? scene : nullptr;
}

Result runCase(const Case& c, ember::Texture2D* const textures[2], bench::HeadlessStage& stage,
               FrameMarks& marks, int warmUpFrames, int frames, bool trace) {
    ember::Director* director = ember::Director::getInstance();
    ember::Sprite* first = nullptr;
    ember::Scene* scene = buildScene(c, textures, &marks, &first);
    Result r;
    r.what = c;
    if (!scene || !first) {
        std::fprintf(stderr, "sprites: the scene of %d sprites could not be made\n", c.sprites);
        return r;
    }
    director->replaceScene(scene);
    // Empties the current autorelease pool before the warm-up, so objects from building the scene
    // are not carried into the measured frames.
    ember::PoolManager::getInstance()->getCurrentPool()->clear();

    // frameStart is stamped immediately before the frame, so the after-update listener's
    // difference covers just the update phase.
    auto step = [&] {
        marks.frameStart = bench::nowNanos();
        stage.frame();
    };
    for (int i = 0; i < warmUpFrames; ++i)
        step();

    uint64_t update = 0, visit = 0, render = 0, drawCalls = 0;
    // The GL phase totals are reset so upload and draw times cover only the measured loop; finish
    // time is taken as a difference instead.
    bench::resetGLPhaseTimes();
    const uint64_t finishBefore = stage.finishNanos();
    const ember::Vec2 startPosition = first->getPosition();
    const uint64_t allocationsBefore = bench::heapAllocations();
    bench::setTraceAllocations(trace);
    for (int i = 0; i < frames; ++i) {
        step();
        update += marks.updateNanos;
        visit += marks.visitNanos;
        render += marks.renderNanos;
        drawCalls += director->getRenderer()->getDrawnBatches();
        // The position is compared with the one at the start of measuring, not with the previous
        // frame.
        if (first->getPosition() != startPosition) r.moved = true;
    }
    bench::setTraceAllocations(false);
    const uint64_t allocations = bench::heapAllocations() - allocationsBefore;
    const bench::GLPhaseTimes& gl = bench::glPhaseTimes();

    // For example, 120 frames of 1,000 sprites give perSprite = 1/120,000, so 12 ms of total
    // update time becomes 100 ns per sprite per frame.
    const double perSprite = 1.0 / (static_cast<double>(frames) * c.sprites);
    r.updateNs = static_cast<double>(update) * perSprite;
    r.visitNs = static_cast<double>(visit) * perSprite;
    r.uploadNs = static_cast<double>(gl.uploadNanos) * perSprite;
    r.drawNs = static_cast<double>(gl.drawNanos) * perSprite;
    // Batching is the render window minus the GL upload and draw time measured within it.
    r.batchNs =
        (static_cast<double>(render) - static_cast<double>(gl.uploadNanos + gl.drawNanos)) * perSprite;
    r.finishNs = static_cast<double>(stage.finishNanos() - finishBefore) * perSprite;
    r.drawCalls = static_cast<double>(drawCalls) / frames;
    r.allocations = static_cast<double>(allocations) / frames;
    return r;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--frames N] [--warmup N] [--trace-allocations]\n", program);
    return 2;
}

bool parseCount(const char* text, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters, and values outside 1 to 100,000; "12x" and "0" both
    // fail.
    if (!text[0] || *end || value < 1 || value > 100000) return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Warm-up long enough for the driver to have compiled every shader variant.
    int frames = 120;
    int warmUp = 30;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            if (!parseCount(argv[++i], &frames)) return usage(argv[0]);
        } else if (arg == "--warmup" && i + 1 < argc) {
            if (!parseCount(argv[++i], &warmUp)) return usage(argv[0]);
        } else if (arg == "--trace-allocations") {
            trace = true;
        } else {
            return usage(argv[0]);
        }
    }

    std::string error;
    auto stage = bench::HeadlessStage::create(kWidth, kHeight, &error);
    if (!stage) {
        std::fprintf(stderr, "sprites: no headless stage: %s\n", error.c_str());
        return 1;
    }
    ember::Director* director = stage->director();

    FrameMarks marks;
    ember::EventDispatcher* events = director->getEventDispatcher();
    events->addCustomEventListener(ember::Director::EVENT_AFTER_UPDATE, [&marks](ember::EventCustom*) {
        marks.clearAtUpdate = bench::glPhaseTimes().clearNanos;
        marks.afterUpdate = bench::nowNanos();
        marks.updateNanos = marks.afterUpdate - marks.frameStart;
    });
    events->addCustomEventListener(ember::Director::EVENT_AFTER_VISIT, [&marks](ember::EventCustom*) {
        // The renderer's clear runs between the update and the visit.
        const uint64_t clear = bench::glPhaseTimes().clearNanos - marks.clearAtUpdate;
        // The clear counter is cumulative, so its growth since after-update is this frame's clear,
        // taken out of the update-to-marker span.
        marks.visitNanos = marks.visitEnd - marks.afterUpdate - clear;
        // The scene renders its queue between the marker's stamp and after-visit, so that gap is
        // the render time.
        marks.renderNanos = bench::nowNanos() - marks.visitEnd;
    });

    const unsigned char red[3] = {230, 60, 60}, blue[3] = {60, 90, 230};
    ember::Texture2D* textures[2] = {bench::makeSolidTexture(red), bench::makeSolidTexture(blue)};
    if (!textures[0] || !textures[1]) {
        std::fprintf(stderr, "sprites: textures could not be made\n");
        return 1;
    }

    // A counter that never moved would pass every allocation check.
    if (bench::heapAllocations() == 0) {
        std::fprintf(stderr, "sprites: the heap counter saw no allocation; it is not hooked in\n");
        return 1;
    }

    // Three sprite counts, each with one texture and with two.
    const Case cases[] = {{1000, 1}, {4000, 1}, {16000, 1}, {1000, 2}, {4000, 2}, {16000, 2}};
    std::vector<Result> results;
    for (const Case& c : cases) {
        // Every case shares the same marks and listeners; each call replaces the previous case's
        // scene.
        results.push_back(runCase(c, textures, *stage, marks, warmUp, frames, trace));
    }

#ifdef NDEBUG
    const char* build = "optimised build";
#else
    const char* build = "unoptimised build: times are not representative";
#endif
    std::printf("sprites: %d frames per case after %d warm-up frames, %dx%d, %s\n", frames, warmUp, kWidth,
                kHeight, build);
    std::printf(
        "CPU ns per sprite per frame (finish = waiting for rasterisation, outside the CPU phases)\n\n");
    std::printf("%8s %8s %8s %8s %8s %8s %8s %8s %10s %12s\n", "sprites", "textures", "update", "visit",
                "batch", "upload", "draw", "finish", "draws/fr", "allocs/fr");
    for (const Result& r : results) {
        std::printf("%8d %8d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %10.1f %12.2f\n", r.what.sprites,
                    r.what.textures, r.updateNs, r.visitNs, r.batchNs, r.uploadNs, r.drawNs, r.finishNs,
                    r.drawCalls, r.allocations);
    }
    std::printf("\n");

    bool allPassed = true;
    for (const Result& r : results) {
        if (r.what.textures == 1) {
            // Integer ceiling: with Q quads per draw, 4,000 sprites expect 4000/Q rounded up. Only
            // one-texture cases are checked.
            const int expected = (r.what.sprites + kQuadsPerDraw - 1) / kQuadsPerDraw;
            // drawCalls is a per-frame mean, so the mean must equal the expected count.
            const bool pass = std::fabs(r.drawCalls - expected) < 1e-9;
            allPassed = allPassed && pass;
            std::printf("%s draw calls = %d for %d sprites of one texture (measured %.1f)\n",
                        pass ? "PASS" : "FAIL", expected, r.what.sprites, r.drawCalls);
        }
    }
    for (const Result& r : results) {
        // Sprites standing still would leave the transforms clean and the
        // figures meaningless.
        if (!r.moved) {
            allPassed = false;
            std::printf("FAIL the sprites did not move, %d sprites, %d texture(s)\n", r.what.sprites,
                        r.what.textures);
        }
    }
    for (const Result& r : results) {
        // The check is exact: even one allocation in all measured frames fails it.
        const bool pass = r.allocations == 0;
        allPassed = allPassed && pass;
        std::printf("%s zero heap allocations per frame, %d sprites, %d texture(s) (measured %.2f)\n",
                    pass ? "PASS" : "FAIL", r.what.sprites, r.what.textures, r.allocations);
    }

    // The textures are released only after every case has finished drawing them.
    textures[0]->release();
    textures[1]->release();
    return allPassed ? 0 : 1;
}
