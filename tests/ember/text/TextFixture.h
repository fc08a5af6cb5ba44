#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/graphics/view/GLView.h"
#include "ember/platform/ios/Device.h"
#include "host/app/PngWriter.h"
#include "host/app/ProcessState.h"
#include "tests/support/GLFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NodePixels.h"
#include "tests/support/SurfacelessView.h"
#include "tests/support/TempBundle.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ember::test {

// Font files Debian installs (fonts-dejavu-core): nothing of the kind is kept
// in the repository.
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Chinese and Latin (fonts-wqy-microhei; a collection, its first face).
inline const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Every test starts with a fresh director drawing into the shared context's
// 256 x 256 pbuffer with a 2-D projection (one point a pixel, origin
// bottom-left) and a fresh empty bundle for the font files it writes; the
// director is purged after it.
class TextTest : public GLTest {
protected:
    static constexpr int kSide = 256;

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        // System-font text is drawn by the platform's text service, as in the
        // program.
        Device::installServices();
        bundle_ = std::make_unique<TempBundle>();
        auto* view = new SurfacelessView(kSide, kSide, ResolutionPolicy::EXACT_FIT);
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        glViewport(0, 0, kSide, kSide);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }

    void TearDown() override {
        if (!bundle_) return;
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
        bundle_.reset();
    }

    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    static Director* director() { return Director::getInstance(); }

    // Writes bytes to a file of the bundle; returns its full path.
    std::string writeFile(const std::string& relative, const std::string& bytes) const {
        const std::string path = bundle_->write(relative, bytes);
        EXPECT_FALSE(path.empty()) << relative;
        return path;
    }

    // A PNG of the bundle, each pixel from colourAt(x, y), y = 0 the top row.
    std::string writePng(const std::string& relative, int width, int height,
                         const std::function<Color4B(int, int)>& colourAt) const {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B c = colourAt(x, y);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        const std::string path = bundle_->path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(host::writePng(path, pixels.data(), width, height)) << path;
        return path;
    }

    // Clears to opaque black, draws node at its position and renders.
    static void render(Node* node) { drawOnBlack(node); }

    // The window pixel at (x, y), bottom-left origin.
    static Color4B pixel(int x, int y) { return readPixel(x, y); }

    // Pixels of the rectangle [x0, x1) x [y0, y1) (bottom-left origin)
    // for which test holds.
    static int countPixels(int x0, int y0, int x1, int y1, const std::function<bool(const Color4B&)>& test) {
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) return 0;
        std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (test(Color4B(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]))) ++count;
        }
        return count;
    }
    static bool lit(const Color4B& c) { return c.r > 64 || c.g > 64 || c.b > 64; }

    // The whole window as a PNG in $EMBER_TEST_SHOTS (when set), for a
    // person to look at.
    static void saveWindow(const std::string& name) {
        const char* folder = std::getenv("EMBER_TEST_SHOTS");
        if (!folder || !*folder) return;
        std::vector<uint8_t> rgba(kSide * kSide * 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> topDown(rgba.size());
        for (int row = 0; row < kSide; ++row) {
            std::copy_n(&rgba[static_cast<size_t>((kSide - 1 - row) * kSide * 4)], kSide * 4,
                        &topDown[static_cast<size_t>(row * kSide * 4)]);
        }
        std::filesystem::create_directories(folder);
        host::writePng(std::string(folder) + "/" + name + ".png", topDown.data(), kSide, kSide);
    }

    // Lines the engine logged while f ran.
    static std::vector<std::string> logged(const std::function<void()>& f) { return captureLog(f); }

    std::unique_ptr<TempBundle> bundle_;
};

} // namespace ember::test
