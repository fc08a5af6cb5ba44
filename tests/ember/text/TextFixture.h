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
#include "host/app/PngWriter.h"
#include "host/files/Bundle.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ember::test {

// Font files Debian installs (fonts-dejavu-core): nothing of the kind is kept
// in the repository.
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Chinese and Latin (fonts-wqy-microhei; a collection, its first face).
inline const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The shared context's 256 x 256 pbuffer as the director's window.
class PbufferView : public GLView {
public:
    PbufferView() {
        setFrameSize(256, 256);
        setDesignResolutionSize(256, 256, ResolutionPolicy::EXACT_FIT);
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void setViewPortInPoints(float x, float y, float w, float h) override {
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    }
};

// Every test starts with a fresh director drawing into the pbuffer with a
// 2-D projection (one point a pixel, origin bottom-left) and a fresh empty
// bundle for the font files it writes; the director is purged after it.
class TextTest : public ::testing::Test {
protected:
    static constexpr int kSide = 256;

    void SetUp() override {
        if (!context_.isCurrent()) GTEST_SKIP() << context_.error();
        Configuration::getInstance()->gatherGPUInfo();
        GL::invalidateStateCache();
        previousRoot_ = host::Bundle::main().root();
        char pattern[] = "/tmp/ember-text-XXXXXX";
        if (::mkdtemp(pattern)) root_ = pattern;
        host::Bundle::main().setRoot(root_);
        FileUtils::destroyInstance();
        auto* view = new PbufferView();
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }

    void TearDown() override {
        if (!context_.isCurrent()) return;
        endFrame();
        Director::getInstance()->purgeDirector();
        endFrame();
        host::Bundle::main().setRoot(previousRoot_);
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    static Director* director() { return Director::getInstance(); }

    // Writes bytes to a file of the bundle; returns its full path.
    std::string writeFile(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path target = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return target.string();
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
        const std::string path = (std::filesystem::path(root_) / relative).string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(host::writePng(path, pixels.data(), width, height)) << path;
        return path;
    }

    // Clears to opaque black, draws node at its position and renders.
    void render(Node* node) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Renderer* renderer = director()->getRenderer();
        renderer->clearDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }

    // The window pixel at (x, y), bottom-left origin.
    static Color4B pixel(int x, int y) {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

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
    static std::vector<std::string> logged(const std::function<void()>& f) {
        ::testing::internal::CaptureStdout();
        f();
        std::istringstream in(::testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    HeadlessGLContext context_;
    std::string root_;

private:
    std::string previousRoot_;
};

} // namespace ember::test
