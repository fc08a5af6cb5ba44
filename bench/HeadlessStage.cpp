/*
 * Builds the stage the frame-loop benchmarks run on, in an order each step depends on. The heap is
 * prepared before the stage allocates. The headless GL context exists before the view is handed to
 * the director, so the renderer can get its GL buffers. The virtual clock is installed before any
 * frame runs. PbufferView presents by calling glFinish and adds the wait to its own total. frame
 * advances the clock by one 60 Hz step before each pass of the director's loop.
 */
#include "bench/HeadlessStage.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/view/GLView.h"
#include "host/app/HeapSettings.h"
#include "host/clock/VirtualClock.h"
#include "host/gl/HeadlessGLContext.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace bench {

uint64_t nowNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The pbuffer's default framebuffer is the window; presenting waits for the
// driver, so one frame's rasterisation stays in its frame.
class PbufferView : public ember::GLView {
public:
    PbufferView(int width, int height) {
        // Frame and design sizes are equal, so EXACT_FIT maps points to pixels one to one.
        setFrameSize(static_cast<float>(width), static_cast<float>(height));
        setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                ember::ResolutionPolicy::EXACT_FIT);
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {
        const uint64_t start = nowNanos();
        // Waiting here keeps a frame's rasterisation inside that frame's timing instead of
        // spilling into the next.
        glFinish();
        finishNanos += nowNanos() - start;
    }
    void setIMEKeyboardState(bool) override {}
    void setViewPortInPoints(float x, float y, float w, float h) override {
        // The casts truncate fractional points toward zero.
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    }

    uint64_t finishNanos = 0;
};

std::unique_ptr<HeadlessStage> HeadlessStage::create(int width, int height, std::string* error) {
    // The heap as the program runs it, or glibc's own defaults for measuring
    // what the settings hide.
    const char* glibcHeap = std::getenv("BENCH_GLIBC_HEAP");
    // Only the exact value "1" skips the preparation; unset, "0" or any other text still prepares
    // the heap.
    if (!glibcHeap || std::strcmp(glibcHeap, "1") != 0) host::prepareHeap();
    std::unique_ptr<HeadlessStage> stage(new HeadlessStage());
    stage->context_ = host::HeadlessGLContext::create(width, height, error);
    // Returning destroys the stage while its director, view and clock are still null, so the
    // destructor has nothing to undo.
    if (!stage->context_) return nullptr;
    stage->clock_ = std::make_unique<host::VirtualClock>();
    // The clock is installed as a raw pointer that the stage owns, which is why the destructor
    // uninstalls it.
    host::Clock::install(stage->clock_.get());
    stage->director_ = ember::Director::getInstance();
    stage->view_ = new PbufferView(width, height);
    stage->director_->setOpenGLView(stage->view_);
    stage->director_->setProjection(ember::Director::PROJECTION_2D);
    // By this path the director, view and clock are set, so the destructor purges the director,
    // releases the view and uninstalls the clock.
    if (!stage->director_->getRenderer()->isGLViewAssigned()) {
        *error = "the renderer has no GL buffers";
        return nullptr;
    }
    return stage;
}

HeadlessStage::~HeadlessStage() {
    if (director_) {
        // The director is purged first, then the current pool is cleared, so autoreleased engine
        // objects go before the view is released. The members, and with them the GL context, are
        // destroyed after this body runs.
        director_->purgeDirector();
        ember::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    if (view_) view_->release();
    if (clock_) host::Clock::install(nullptr);
}

void HeadlessStage::frame() {
    // The clock moves before mainLoop, so each frame sees exactly one 60 Hz step since the last.
    clock_->advanceMicroseconds(host::VirtualClock::kMicrosecondsPerFrameAt60Hz);
    director_->mainLoop();
}

uint64_t HeadlessStage::finishNanos() const {
    // Zero when no view was made.
    return view_ ? view_->finishNanos : 0;
}

} // namespace bench
