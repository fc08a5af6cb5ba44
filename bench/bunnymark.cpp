// The sprite-throughput benchmark of the peer programs ("bunnymark"), with the
// engine used the way a game uses it: a scene of N sprites moved by the
// scene's scheduled update, drawn by the director's own frame loop into a
// 960x540 EGL pbuffer. Same rules, same start state and the same result line
// as the peers (see the README, Performance):
//
//   bunnymark [--warmup N] [--frames N] [--dump FILE.ppm] one|alternate|still N
//
// "still" is "one" with every sprite left where it was placed: the cost of a
// scene whose sprites stand, as most of a game's room does.
//
// Under callgrind it also marks the frame's phases (see bench/CallgrindPhases.h
// and bench/bunnymark-callgrind).

#include "bench/CallgrindPhases.h"
#include "bench/HeadlessStage.h"

#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// The peers' rules.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr int kSpritePixels = 8;
constexpr int kTexturePixels = 32;
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 300;
constexpr double kSeed = 20240601.0;

struct Bunny {
    float x, y, vx, vy;
};

// Park-Miller (48271) in doubles, as every peer computes it.
class StartState {
public:
    double next() {
        state_ = std::fmod(state_ * 48271.0, 2147483647.0);
        return state_ / 2147483647.0;
    }

private:
    double state_ = kSeed;
};

// The 32x32 straight-alpha disc with a soft edge: variant 0 reddish, 1 greenish.
std::vector<unsigned char> makeDisc(int variant) {
    std::vector<unsigned char> rgba(kTexturePixels * kTexturePixels * 4);
    for (int y = 0; y < kTexturePixels; ++y) {
        for (int x = 0; x < kTexturePixels; ++x) {
            const double dx = x - 15.5, dy = y - 15.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double a = d < 14.0 ? 1.0 : (d < 16.0 ? (16.0 - d) / 2.0 : 0.0);
            unsigned char* p = &rgba[static_cast<size_t>(4 * (y * kTexturePixels + x))];
            const auto g1 = static_cast<unsigned char>(x * 8), g2 = static_cast<unsigned char>(y * 8);
            if (variant == 0) {
                p[0] = 255;
                p[1] = g1;
                p[2] = g2;
            } else {
                p[0] = g1;
                p[1] = 255;
                p[2] = g2;
            }
            p[3] = static_cast<unsigned char>(std::floor(a * 255.0 + 0.5));
        }
    }
    return rgba;
}

ember::Texture2D* makeTexture(int variant) {
    const std::vector<unsigned char> pixels = makeDisc(variant);
    auto* image = new (std::nothrow) ember::Image();
    auto* texture = new (std::nothrow) ember::Texture2D();
    const bool ok = image && texture &&
                    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kTexturePixels,
                                           kTexturePixels, 8, false) &&
                    texture->initWithImage(image);
    if (image) image->release();
    if (!ok) {
        if (texture) texture->release();
        return nullptr;
    }
    texture->setAliasTexParameters();
    return texture;
}

// The game's side: sprites whose top-left corners follow the peers' bunnies
// (y grows downwards there, upwards here).
class BunnyScene : public ember::Scene {
public:
    static BunnyScene* create(int count, bool alternate, bool moving, ember::Texture2D* const textures[2]) {
        auto* scene = new (std::nothrow) BunnyScene();
        if (scene && scene->initWithBunnies(count, alternate, moving, textures)) {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }

    bool initWithBunnies(int count, bool alternate, bool moving, ember::Texture2D* const textures[2]) {
        if (!Scene::init()) return false;
        moving_ = moving;
        bunnies_.resize(static_cast<size_t>(count));
        sprites_.reserve(static_cast<size_t>(count));
        StartState random;
        for (Bunny& b : bunnies_) {
            b.x = static_cast<float>(random.next() * (kWidth - kSpritePixels));
            b.y = static_cast<float>(random.next() * (kHeight - kSpritePixels));
            b.vx = static_cast<float>(random.next() * 6.0 - 3.0);
            b.vy = static_cast<float>(random.next() * 6.0 - 3.0);
        }
        for (int i = 0; i < count; ++i) {
            ember::Sprite* sprite = ember::Sprite::createWithTexture(textures[alternate ? i % 2 : 0]);
            if (!sprite) return false;
            sprite->setAnchorPoint(ember::Vec2(0.0f, 1.0f));
            sprite->setScale(static_cast<float>(kSpritePixels) / kTexturePixels);
            place(sprite, bunnies_[static_cast<size_t>(i)]);
            addChild(sprite);
            sprites_.push_back(sprite);
        }
        scheduleUpdate();
        return true;
    }

    // The peers' fixed step: bounce off the edges, no time scaling.
    void update(float) override {
        if (!moving_) return;
        const float maxX = static_cast<float>(kWidth - kSpritePixels);
        const float maxY = static_cast<float>(kHeight - kSpritePixels);
        const size_t count = bunnies_.size();
        for (size_t i = 0; i < count; ++i) {
            Bunny& s = bunnies_[i];
            s.x += s.vx;
            s.y += s.vy;
            if (s.x < 0.0f) {
                s.x = 0.0f;
                s.vx = -s.vx;
            } else if (s.x > maxX) {
                s.x = maxX;
                s.vx = -s.vx;
            }
            if (s.y < 0.0f) {
                s.y = 0.0f;
                s.vy = -s.vy;
            } else if (s.y > maxY) {
                s.y = maxY;
                s.vy = -s.vy;
            }
            place(sprites_[i], s);
        }
    }

private:
    static void place(ember::Sprite* sprite, const Bunny& b) {
        sprite->setPosition(b.x, static_cast<float>(kHeight) - b.y);
    }

    std::vector<Bunny> bunnies_;
    std::vector<ember::Sprite*> sprites_; // children, held by the scene
    bool moving_ = true;
};

// Stamps the end of the scene's visit: visited after every sprite.
class VisitEndMarker : public ember::Node {
public:
    void visit(ember::Renderer*, const ember::Mat4&, uint32_t) override { bench::markPhase("visit"); }
};

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool parseCount(const char* text, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < 1 || value > 10000000) return false;
    *out = static_cast<int>(value);
    return true;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--warmup N] [--frames N] [--dump FILE.ppm] one|alternate|still N\n",
                 program);
    return 2;
}

bool dumpFrame(const char* path) {
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x)
            std::fwrite(&pixels[4 * (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x))], 1, 3, file);
    }
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int warmUp = kWarmUpFrames;
    int frames = kMeasuredFrames;
    const char* dump = nullptr;
    int argi = 1;
    for (; argi < argc && std::strncmp(argv[argi], "--", 2) == 0; ++argi) {
        const std::string option = argv[argi];
        if (argi + 1 >= argc) return usage(argv[0]);
        if (option == "--warmup") {
            if (!parseCount(argv[++argi], &warmUp)) return usage(argv[0]);
        } else if (option == "--frames") {
            if (!parseCount(argv[++argi], &frames)) return usage(argv[0]);
        } else if (option == "--dump") {
            dump = argv[++argi];
        } else {
            return usage(argv[0]);
        }
    }
    int count = 0;
    if (argc - argi != 2 || !parseCount(argv[argi + 1], &count)) return usage(argv[0]);
    const std::string mode = argv[argi];
    if (mode != "one" && mode != "alternate" && mode != "still") return usage(argv[0]);

    // Presenting ends with glFinish, as the peers' frames do after the swap.
    std::string error;
    auto stage = bench::HeadlessStage::create(kWidth, kHeight, &error);
    if (!stage) {
        std::fprintf(stderr, "bunnymark: no headless stage: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "engine: GL_RENDERER=%s GL_VERSION=%s\n", glGetString(GL_RENDERER),
                 glGetString(GL_VERSION));
    ember::Director* director = stage->director();
    glClearColor(32 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f);

    ember::Texture2D* textures[2] = {makeTexture(0), makeTexture(1)};
    if (!textures[0] || !textures[1]) {
        std::fprintf(stderr, "bunnymark: the textures could not be made\n");
        return 1;
    }
    BunnyScene* scene = BunnyScene::create(count, mode == "alternate", mode != "still", textures);
    if (!scene) {
        std::fprintf(stderr, "bunnymark: the scene of %d sprites could not be made\n", count);
        return 1;
    }
    auto* marker = new (std::nothrow) VisitEndMarker();
    if (marker) {
        scene->addChild(marker, std::numeric_limits<int>::max());
        marker->release();
    }
    director->runWithScene(scene);

    ember::EventDispatcher* events = director->getEventDispatcher();
    events->addCustomEventListener(ember::Director::EVENT_AFTER_UPDATE,
                                   [](ember::EventCustom*) { bench::markPhase("update"); });
    events->addCustomEventListener(ember::Director::EVENT_AFTER_VISIT,
                                   [](ember::EventCustom*) { bench::markPhase("batch"); });

    // The director enters the scene at the start of its first frame, after
    // that frame's update: one frame before the peers' first, so that every
    // counted frame steps the sprites as the peers' frames do.
    stage->frame();

    std::vector<double> ms(static_cast<size_t>(frames));
    for (int f = 0; f < warmUp + frames; ++f) {
        if (f == warmUp) bench::startPhaseCounts();
        const double start = nowMs();
        bench::markPhase("idle");
        stage->frame();
        bench::markPhase("present");
        const double end = nowMs();
        if (f >= warmUp) ms[static_cast<size_t>(f - warmUp)] = end - start;
    }
    bench::stopPhaseCounts();
    const GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        std::fprintf(stderr, "bunnymark: GL error 0x%x\n", glError);
        return 1;
    }

    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
    std::fprintf(stderr, "  frames=%zu min_ms=%.3f median_ms=%.3f p90_ms=%.3f max_ms=%.3f draws/frame=%llu\n",
                 n, ms[0], median, ms[n * 9 / 10], ms[n - 1],
                 static_cast<unsigned long long>(director->getRenderer()->getDrawnBatches()));
    std::printf("peer=engine mode=%s n=%d median_ms=%.3f sprites_per_s=%.0f\n", mode.c_str(), count, median,
                count / (median / 1000.0));
    std::fflush(stdout);

    // The last frame is still in the pbuffer: glFinish ran at presentation.
    const bool dumped = !dump || dumpFrame(dump);

    textures[0]->release();
    textures[1]->release();
    return dumped ? 0 : 1;
}
