// Labels drawn headless through the director's frame loop: the cost of a
// label whose text changes every frame (glyphs laid out or drawn per
// millisecond), and the work a static label does once drawn (none: no
// layout, no redraw, no heap allocation per frame). Run from a Release
// build; see the README.

#include "bench/HeadlessStage.h"
#include "tests/support/HeapCounter.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/platform/ios/Device.h"
#include "ember/text/FontAtlasCache.h"
#include "ember/text/Label.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Pbuffer size; the label's top-left corner is placed 10 points in from the top-left using
// kHeight.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
// Debian's DejaVu: the benchmark needs no font file of its own.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The texts a changing label cycles through: as many glyphs each, all
// different from the one before.
std::vector<std::string> texts(int glyphs, bool chinese) {
    // Variant v starts at the string's character v: variant 0 begins with 'T', variant 1 with 'h'.
    const char* latin = "The quick brown fox jumps over the lazy dog 0123456789 ";
    // Each Han character takes several UTF-8 bytes, so the glyph count follows i, not the string's
    // length in bytes.
    const char* han[] = {"桃", "木", "剑", "钥", "匙", "卷", "轴", "重", "置", "成", "功", "门"};
    std::vector<std::string> out;
    // Eight variants; frame i uses variant i % 8, so consecutive frames always get different text.
    for (int variant = 0; variant < 8; ++variant) {
        std::string text;
        for (int i = 0; i < glyphs; ++i) {
            if (chinese)
                text += han[(i + variant) % 12];
            else
                text += latin[(i + variant) % std::strlen(latin)];
            // A line break follows every 40th glyph and is not counted as a glyph: 200 glyphs get
            // five breaks, the last at the end.
            if (i % 40 == 39) text += '\n';
        }
        out.push_back(text);
    }
    return out;
}

struct Kind {
    const char* name;
    // Returns null when the label cannot be made or configured.
    std::function<ember::Label*()> make;
    // Picks the Han texts instead of the Latin ones.
    bool chinese;
};

struct Result {
    const Kind* kind = nullptr;
    int glyphs = 0;
    double layoutNsPerFrame = 0; // setString + layout or drawing
    double frameNs = 0;          // the whole frame, including the wait for rasterisation
    double glyphsPerMs = 0;
    double staticFrameNs = 0;
    unsigned staticUpdates = 0;
    double staticAllocations = 0;
    // Set from the renderer's batch count after the changing frames; it is required to pass.
    bool drawn = false;
};

// Runs one label kind at one glyph count. The changing-text frames set a new string each frame and
// time the string change and the frame separately. The static frames then leave the last text
// unchanged and count the label's content updates and the heap allocations per frame.
Result runCase(const Kind& kind, int glyphs, bench::HeadlessStage& stage, int warmUp, int frames) {
    Result r;
    r.kind = &kind;
    r.glyphs = glyphs;
    ember::Director* director = ember::Director::getInstance();
    ember::Scene* scene = ember::Scene::create();
    ember::Label* label = kind.make();
    // An early return leaves drawn false, so the case reports FAIL.
    if (!scene || !label) return r;
    label->setAnchorPoint(ember::Vec2(0, 1));
    label->setPosition(ember::Vec2(10, kHeight - 10));
    scene->addChild(label);
    director->replaceScene(scene);
    // Draining the pool now keeps the release of objects autoreleased while building the case out
    // of the timed frames.
    ember::PoolManager::getInstance()->getCurrentPool()->clear();

    const std::vector<std::string> variants = texts(glyphs, kind.chinese);
    uint64_t frameNanos = 0;
    auto step = [&] {
        const uint64_t start = bench::nowNanos();
        stage.frame();
        frameNanos += bench::nowNanos() - start;
    };

    // Changing: a new text every frame, laid out (or drawn) before the frame.
    uint64_t layoutNanos = 0;
    for (int i = 0; i < warmUp + frames; ++i) {
        // At i == warmUp both totals restart, so only the last `frames` frames count: with 30 and
        // 120, frames 30 to 149.
        if (i == warmUp) layoutNanos = frameNanos = 0;
        const uint64_t start = bench::nowNanos();
        label->setString(variants[static_cast<size_t>(i) % variants.size()]);
        // Asking for the size here keeps the text's layout inside layoutNanos instead of inside
        // the frame.
        label->getContentSize();
        layoutNanos += bench::nowNanos() - start;
        step();
    }
    // frames is at least 1, as parseCount enforces, so the division is defined.
    r.layoutNsPerFrame = static_cast<double>(layoutNanos) / frames;
    r.frameNs = static_cast<double>(frameNanos) / frames;
    // For example, 200 glyphs at 50000 ns per frame give 200 / 0.05 = 4000 glyphs per ms.
    r.glyphsPerMs = r.layoutNsPerFrame > 0 ? glyphs / (r.layoutNsPerFrame / 1e6) : 0;
    r.drawn = director->getRenderer()->getDrawnBatches() > 0;

    // Static: the same text from now on.
    for (int i = 0; i < warmUp; ++i)
        step();
    // The static warm-up frames are excluded; layoutNanos plays no further part.
    frameNanos = 0;
    const unsigned updates = label->getContentUpdateCount();
    // The counts are snapshotted so the differences cover only the measured static frames.
    const uint64_t allocations = bench::heapAllocations();
    for (int i = 0; i < frames; ++i)
        step();
    // Any allocation in those frames makes this nonzero and fails the case.
    r.staticAllocations = static_cast<double>(bench::heapAllocations() - allocations) / frames;
    r.staticUpdates = label->getContentUpdateCount() - updates;
    r.staticFrameNs = static_cast<double>(frameNanos) / frames;
    return r;
}

bool parseCount(const char* text, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters such as "12x", and values outside 1 to 100000.
    if (!text[0] || *end || value < 1 || value > 100000) return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 120;
    int warmUp = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--warmup") && i + 1 < argc &&
            parseCount(argv[i + 1], arg == "--frames" ? &frames : &warmUp)) {
            ++i;
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--warmup N]\n", argv[0]);
            return 2;
        }
    }

    std::string error;
    auto stage = bench::HeadlessStage::create(kWidth, kHeight, &error);
    if (!stage) {
        std::fprintf(stderr, "labels: no headless stage: %s\n", error.c_str());
        return 1;
    }
    // System fonts are drawn by the platform's text drawing, which the
    // application installs when it is made.
    ember::Device::installServices();
    // The stage's creation has allocated, so a zero count means the counter is not in use.
    if (bench::heapAllocations() == 0) {
        std::fprintf(stderr, "labels: the heap counter saw no allocation; it is not hooked in\n");
        return 1;
    }

    const Kind kinds[] = {
        {"system font 宋体 24", [] { return ember::Label::createWithSystemFont("", "宋体", 24); }, true},
        {"system font Verdana-Bold 22",
         [] { return ember::Label::createWithSystemFont("", "Verdana-Bold", 22); }, false},
        {"outline font 20 (atlas)",
         [] {
             ember::Label* label = ember::Label::create();
             return label && label->setTTFConfig(ember::TTFConfig(kFontFile, 20)) ? label : nullptr;
         },
         false},
        {"outline font 20, outlined (atlas)",
         [] {
             ember::Label* label = ember::Label::create();
             return label && label->setTTFConfig(ember::TTFConfig(
                                 kFontFile, 20, ember::GlyphCollection::DYNAMIC, nullptr, false, 2))
                        ? label
                        : nullptr;
         },
         false},
    };
    std::vector<Result> results;
    for (const Kind& kind : kinds) {
        // Each kind is run at 20 and at 200 glyphs: eight cases on one stage, each replacing the
        // previous case's scene.
        for (int glyphs : {20, 200})
            results.push_back(runCase(kind, glyphs, *stage, warmUp, frames));
    }

#ifdef NDEBUG
    const char* build = "optimised build";
#else
    const char* build = "unoptimised build: times are not representative";
#endif
    std::printf("labels: %d frames per case after %d warm-up frames, %dx%d, %s\n\n", frames, warmUp, kWidth,
                kHeight, build);
    std::printf("%-36s %7s %12s %12s %11s | %12s %9s %10s\n", "changing text, then static", "glyphs",
                "layout us/fr", "frame us/fr", "glyphs/ms", "static us/fr", "redraws", "allocs/fr");
    for (const Result& r : results) {
        std::printf("%-36s %7d %12.1f %12.1f %11.1f | %12.1f %9u %10.2f\n", r.kind ? r.kind->name : "?",
                    r.glyphs, r.layoutNsPerFrame / 1e3, r.frameNs / 1e3, r.glyphsPerMs, r.staticFrameNs / 1e3,
                    r.staticUpdates, r.staticAllocations);
    }
    std::printf("\n");
    bool allPassed = true;
    for (const Result& r : results) {
        // A case passes only if something was drawn and the static frames had no content update
        // and no allocation.
        const bool pass = r.drawn && r.staticUpdates == 0 && r.staticAllocations == 0;
        allPassed = allPassed && pass;
        std::printf("%s static label: no redraw and no heap allocation per frame, %s, %d glyphs "
                    "(redraws %u, allocations %.2f per frame%s)\n",
                    pass ? "PASS" : "FAIL", r.kind ? r.kind->name : "?", r.glyphs, r.staticUpdates,
                    r.staticAllocations, r.drawn ? "" : ", nothing drawn");
    }

    // The exit status is 1 if any case failed.
    return allPassed ? 0 : 1;
}
