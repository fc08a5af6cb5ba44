// The frame rules for menus, buttons, nine-slice sprites and layouts, counted and
// never timed: once shown, a frame of them makes no heap allocation, and a
// nine-slice sprite's nine quads of one texture go out in one draw call.
// This binary counts every operator new through the benchmark's counter.

#include "tests/support/HeapCounter.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/platform/ios/Device.h"
#include "ember/widgets/Button.h"
#include "ember/widgets/Layout.h"
#include "ember/widgets/Menu.h"
#include "ember/widgets/MenuItem.h"
#include "ember/widgets/Scale9Sprite.h"
#include "host/app/PngWriter.h"
#include "host/app/ProcessState.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/HeadlessGLContext.h"
#include "tests/support/SurfacelessView.h"
#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ember {
namespace {

constexpr float kWidth = 480;
constexpr float kHeight = 320;
// Frames run before counting, so work done when the scene is first shown falls outside the
// measured window.
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 60;

// Each test runs on a headless GL context with a virtual clock, so every step is exactly one 60 Hz
// frame. The director draws into a 480 x 320 surfaceless view, and two solid images sit in a fresh
// bundle.
class WidgetFrameRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a current GL context nothing can be drawn, so the test is skipped with the
        // context's own error.
        if (!context_.isCurrent()) GTEST_SKIP() << context_.error();
        host::Clock::install(&clock_);
        Device::installServices();
        bundle_ = std::make_unique<TempBundle>();
        auto* view = new test::SurfacelessView(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        writeImage("red.png", 60, 40, 200, 0, 0);
        writeImage("green.png", 60, 40, 0, 160, 0);
        // SetUp has already allocated the bundle, the view and the pixel vectors, so a count still
        // at zero means the counter is not hooked in. Every later zero would then prove nothing.
        ASSERT_GT(bench::heapAllocations(), 0u) << "the heap counter is not hooked in";
    }

    void TearDown() override {
        host::ProcessState::resetAll();
        bundle_.reset();
    }

    static Director* director() { return Director::getInstance(); }

    void writeImage(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> pixels;
        // Each pixel adds four bytes, opaque. For example, 60 x 40 gives 2400 pixels and 9600
        // bytes.
        for (int i = 0; i < w * h; ++i)
            pixels.insert(pixels.end(), {r, g, b, 255});
        ASSERT_TRUE(host::writePng(bundle_->path(name), pixels.data(), w, h));
    }

    void step() {
        // The clock moves first so the frame's delta time is one sixtieth of a second.
        clock_.advanceMicroseconds(host::VirtualClock::kMicrosecondsPerFrameAt60Hz);
        director()->mainLoop();
    }

    // Shows scene, warms up, then answers the allocations of kFrames frames
    // and the draw calls of each.
    uint64_t run(Scene* scene, std::vector<uint64_t>* drawCalls = nullptr) {
        director()->replaceScene(scene);
        // Objects autoreleased while the scene was built are drained before the warm-up frames.
        PoolManager::getInstance()->getCurrentPool()->clear();
        for (int i = 0; i < kWarmUpFrames; ++i)
            step();
        if (drawCalls) drawCalls->reserve(kFrames); // the log itself must not count
        // The difference taken at the end covers only the kFrames measured frames, each with its
        // own step.
        const uint64_t before = bench::heapAllocations();
        for (int i = 0; i < kFrames; ++i) {
            step();
            // One batch count per frame is pushed into the space reserved above.
            if (drawCalls) drawCalls->push_back(director()->getRenderer()->getDrawnBatches());
        }
        return bench::heapAllocations() - before;
    }

    test::HeadlessGLContext context_;
    host::VirtualClock clock_;
    std::unique_ptr<TempBundle> bundle_;
};

TEST_F(WidgetFrameRulesTest, MenusButtonsAndNineSlicesAllocateNothingOnceShown) {
    Scene* scene = Scene::create();
    // The menu item has both a normal and a selected image, plus an empty callback.
    MenuItemImage* item = MenuItemImage::create("red.png", "green.png", [](Ref*) {});
    item->setPosition(Vec2(-100, 0));
    scene->addChild(Menu::create({item}));
    ui::Button* button = ui::Button::create("red.png", "", "", ui::Widget::TextureSource::FILE);
    button->setTitleText("OK");
    button->setPosition(Vec2(300, 200));
    scene->addChild(button);
    ui::Button* greyed = ui::Button::create("red.png", "", "", ui::Widget::TextureSource::FILE);
    // The second button is drawn in its not-bright state, so that path is counted too.
    greyed->setBright(false);
    greyed->setPosition(Vec2(300, 100));
    scene->addChild(greyed);
    // The cap insets leave a 10-pixel border on every side of the 60 x 40 image (10 + 40 + 10
    // across, 10 + 20 + 10 down). Stretched to 200 x 120, the middle grows while the corners stay.
    ui::Scale9Sprite* panel = ui::Scale9Sprite::create("green.png", Rect::ZERO, Rect(10, 10, 40, 20));
    panel->setPreferredSize(Size(200, 120));
    panel->setPosition(Vec2(120, 100));
    scene->addChild(panel);
    EXPECT_EQ(run(scene), 0u);
}

// Layouts of every kind, with backgrounds and nested stencil and scissor
// clips (and one stencil clip past the 8 bits, clipping by scissor): placed
// once, then drawn without allocating.
TEST_F(WidgetFrameRulesTest, LayoutsAndTheirClipsAllocateNothingOnceShown) {
    Scene* scene = Scene::create();
    ui::Layout* column = ui::Layout::create();
    column->setLayoutType(ui::Layout::LayoutType::VERTICAL);
    column->setContentSize(Size(300, 300));
    column->setBackgroundColorType(ui::Layout::BackgroundColorType::GRADIENT);
    column->setBackgroundImageScale9Enabled(true);
    column->setBackgroundImage("green.png");
    scene->addChild(column);
    ui::Layout* clipped = column;
    // Ten layouts are nested, each inside the last, with sides shrinking from 200 to 110 in steps
    // of 10. Even levels are relative and odd levels horizontal. Level 3 clips by scissor, and the
    // others use the layout's default clipping type.
    for (int level = 0; level < 10; ++level) {
        ui::Layout* inner = ui::Layout::create();
        inner->setLayoutType(level % 2 ? ui::Layout::LayoutType::HORIZONTAL
                                       : ui::Layout::LayoutType::RELATIVE);
        inner->setContentSize(Size(200.0f - 10 * level, 200.0f - 10 * level));
        inner->setBackgroundColorType(ui::Layout::BackgroundColorType::SOLID);
        if (level == 3) inner->setClippingType(ui::Layout::ClippingType::SCISSOR);
        inner->setClippingEnabled(true);
        inner->addChild(ui::Button::create("red.png", "", "", ui::Widget::TextureSource::FILE));
        clipped->addChild(inner);
        clipped = inner;
    }
    EXPECT_EQ(run(scene), 0u);
}

TEST_F(WidgetFrameRulesTest, ANineSliceIsOneDrawCall) {
    Scene* scene = Scene::create();
    ui::Scale9Sprite* panel = ui::Scale9Sprite::create("green.png", Rect::ZERO, Rect(10, 10, 40, 20));
    // The slice count is checked before drawing, so a single batch below can only come from nine
    // quads merged.
    ASSERT_EQ(panel->getSlices().size(), 9);
    panel->setPreferredSize(Size(200, 120));
    panel->setPosition(Vec2(240, 160));
    scene->addChild(panel);
    std::vector<uint64_t> drawCalls;
    EXPECT_EQ(run(scene, &drawCalls), 0u);
    // Every one of the 60 measured frames must draw exactly one batch.
    EXPECT_EQ(drawCalls, std::vector<uint64_t>(kFrames, 1));
}

} // namespace
} // namespace ember
