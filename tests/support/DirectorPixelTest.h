#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "host/app/PngWriter.h"
#include "host/app/ProcessState.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/GLFixture.h"
#include "tests/support/PixelTarget.h"
#include "tests/support/SurfacelessView.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ember::test {

// A surfaceless view that does set the GL viewport, so code that resets the
// director's viewport (render textures) leaves GL as a window would.
class OffscreenView : public SurfacelessView {
public:
    OffscreenView(float width, float height) : SurfacelessView(width, height, ResolutionPolicy::EXACT_FIT) {}
    void setViewPortInPoints(float x, float y, float w, float h) override {
        GLView::setViewPortInPoints(x, y, w, h);
    }
};

// The director's frame loop on the headless context, drawing a window of
// width x height points (2-D projection) into an offscreen target of the same
// size in pixels. Frames are 1/8 s apart on a virtual clock, so elapsed
// times add up exactly in floats.
class DirectorPixelTest : public GLTest {
protected:
    static constexpr int64_t kFrame = 125000; // microseconds

    DirectorPixelTest(int width = 160, int height = 90) : width_(width), height_(height) {}

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        host::Clock::install(&clock_);
        auto* view = new OffscreenView(static_cast<float>(width_), static_cast<float>(height_));
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        target_ = std::make_unique<PixelTarget>(width_, height_);
        glClearColor(0, 0, 0, 0);
    }

    void TearDown() override {
        if (IsSkipped()) return;
        target_.reset(); // pops the director's projection: before the purge
        host::ProcessState::resetAll();
    }

    static Director* director() { return Director::getInstance(); }

    // One frame through the director, and the autorelease pool cleared.
    void tick() {
        clock_.advanceMicroseconds(kFrame);
        director()->mainLoop();
    }

    Rgba pixel(int x, int y) const { return target_->pixel(x, y); }

    // With EMBER_TEST_SHOTS set, writes the target as DIR/name.png to look at.
    void shot(const std::string& name) const {
        const char* dir = std::getenv("EMBER_TEST_SHOTS");
        if (!dir || !*dir) return;
        const size_t row = static_cast<size_t>(width_) * 4;
        std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
        std::vector<uint8_t> topDown(bottomUp.size());
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        for (int y = 0; y < height_; ++y)
            std::memcpy(&topDown[static_cast<size_t>(y) * row],
                        &bottomUp[static_cast<size_t>(height_ - 1 - y) * row], row);
        host::writePng(std::string(dir) + "/" + name + ".png", topDown.data(), width_, height_);
    }

    int width_;
    int height_;
    host::VirtualClock clock_;
    std::unique_ptr<PixelTarget> target_;
};

} // namespace ember::test
