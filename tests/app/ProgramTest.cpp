#include "tests/app/ColourAppDelegate.h"
#include "app/ios/Program.h"
#include "app/ios/RootViewController.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/defaults/UserDefaults.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <csignal>
#include <fstream>
#include <vector>

// Every call of glFlush in this binary is counted on its way to the driver.
namespace {
int glFlushCalls = 0;
}

extern "C" void glFlush(void) {
    using Flush = void (*)(void);
    static Flush real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "glFlush"));
    ++glFlushCalls;
    if (real) real();
}

namespace {

uint32_t rgbOf(const ember::Color4B& colour) {
    return (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | uint32_t{colour.b};
}

// The minimal delegate, noting the screen sizes it is told about.
class RecordingDelegate : public ColourAppDelegate {
public:
    std::vector<std::pair<int, int>> screenSizes;
    void applicationScreenSizeChanged(int width, int height) override {
        screenSizes.emplace_back(width, height);
    }
};

// The real launch path, headless on the virtual clock, with the minimal
// delegate as the application object.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ProcessState::resetAll();
        ProgramOptions options;
        options.headless = true;
        options.dataDir = data_.path();
        options.shotsDir = data_ / "shots";
        options.script = script_;
        program_.reset(new Program(options));
        std::string error;
        ASSERT_TRUE(program_->launch(&error)) << error;
        ASSERT_TRUE(program_->isHeadless());
    }
    void TearDown() override {
        if (program_) {
            EXPECT_EQ(program_->stop(), 0);
        }
        program_.reset();
        host::ProcessState::resetAll();
    }

    apptest::Picture capture() {
        apptest::Picture picture;
        picture.rgba = program_->capture(&picture.width, &picture.height);
        return picture;
    }

    host::testing::TempFolder data_;
    std::vector<ScriptCommand> script_;
    RecordingDelegate app_;
    std::unique_ptr<Program> program_;
};

TEST_F(ProgramTest, LaunchDrawsTheSceneIntoAFullSizeFrame) {
    program_->step(3);
    const apptest::Picture picture = capture();
    ASSERT_EQ(picture.width, 960);
    ASSERT_EQ(picture.height, 540);
    const uint32_t red = rgbOf(ColourAppDelegate::kColours[0]);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{959, 539}, std::pair{480, 270}})
        EXPECT_TRUE(apptest::near(picture.rgb(x, y), red)) << std::hex << picture.rgb(x, y);
    EXPECT_EQ(host::RunLoop::main().liveDisplayLinkCount(), 1);
}

TEST_F(ProgramTest, SpritesAreDrawnAndTheSliderMovesWithTheClock) {
    program_->step(3);
    const apptest::Picture start = capture();
    const uint32_t discWhite = 0xFAFAFA;
    const uint32_t red = rgbOf(ColourAppDelegate::kColours[0]);
    // The still row stands at a quarter of the height from the bottom, the
    // slider starts at a quarter of the width, three quarters up.
    for (int x : {160, 320, 480, 640, 800})
        EXPECT_TRUE(apptest::near(start.rgb(x, 405), discWhite)) << x;
    EXPECT_TRUE(apptest::near(start.rgb(240, 135), discWhite));
    EXPECT_TRUE(apptest::near(start.rgb(480, 135), red));

    program_->step(60); // one second: half of the slider's way across
    const apptest::Picture later = capture();
    EXPECT_TRUE(apptest::near(later.rgb(480, 135), discWhite)) << std::hex << later.rgb(480, 135);
    EXPECT_TRUE(apptest::near(later.rgb(240, 135), red));
}

TEST_F(ProgramTest, TapsThroughThePlatformViewChangeTheColour) {
    program_->step(2);
    program_->press(100, 50);
    program_->step(1);
    program_->release(100, 50);
    program_->step(1);
    EXPECT_EQ(app_.getTapCount(), 1);
    EXPECT_TRUE(apptest::near(capture().rgb(10, 10), rgbOf(ColourAppDelegate::kColours[1])));

    // A drag that ends elsewhere is still one tap; every press is a new touch.
    program_->press(10, 10);
    program_->drag(300, 200);
    program_->step(1);
    program_->release(300, 200);
    program_->step(1);
    EXPECT_EQ(app_.getTapCount(), 2);
    EXPECT_TRUE(apptest::near(capture().rgb(500, 500), rgbOf(ColourAppDelegate::kColours[2])));
}

// The window resizes the view as the player's drag does: the next frames are
// drawn at the new size under the delegate's SHOW_ALL fit, and a tap in the
// same refresh lands on the design point drawn under it.
TEST_F(ProgramTest, AResizedWindowIsDrawnAtItsSizeAndTapsMapThroughItsViewport) {
    struct Case {
        int width, height;
        float scale, left; // the design area's scale and left edge in the window
    };
    const Case cases[] = {{1280, 540, 1, 160}, {1920, 1080, 2, 0}, {480, 540, 0.5f, 0}, {960, 540, 1, 0}};
    const uint32_t discWhite = 0xFAFAFA;
    program_->step(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const float top = (c.height - 540 * c.scale) / 2;
        program_->getController().windowDidResize(c.width, c.height);
        // Design point (100, 100) from the top left, where it is drawn now.
        const float x = c.left + 100 * c.scale;
        const float y = top + 100 * c.scale;
        program_->press(x, y);
        program_->step(1);
        program_->release(x, y);
        program_->step(1);
        // Within a point: the scene's location goes back through its 3-D
        // projection in floats.
        for (const ember::Vec2& tap : {app_.getLastTapStart(), app_.getLastTap()}) {
            EXPECT_NEAR(tap.x, 100, 1);
            EXPECT_NEAR(tap.y, 440, 1);
        }

        const apptest::Picture picture = capture();
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        // The row of discs, 160 points apart at 135 points from the bottom.
        for (int i = 1; i <= 5; ++i) {
            const int discX = static_cast<int>(c.left + 160 * i * c.scale);
            const int discY = static_cast<int>(top + 405 * c.scale);
            EXPECT_TRUE(apptest::near(picture.rgb(discX, discY), discWhite))
                << i << ": " << std::hex << picture.rgb(discX, discY);
        }
    }
    EXPECT_EQ(app_.getTapCount(), 4);
}

// Windows whose shape the design area does not fit exactly: the scene is
// drawn up to the window's edges along the side it fills, between bars whose
// edges fall on the nearest whole pixels.
TEST_F(ProgramTest, AResizedWindowIsDrawnUpToItsEdges) {
    struct Case {
        int width, height;
        int left, top, right, bottom; // the scene's pixels, top-left origin, right and bottom excluded
    };
    const Case cases[] = {
        {500, 900, 0, 309, 500, 591}, {1000, 700, 0, 69, 1000, 631},  {961, 541, 0, 0, 961, 541},
        {1334, 750, 0, 0, 1334, 750}, {1280, 540, 160, 0, 1120, 540}, {1440, 810, 0, 0, 1440, 810},
    };
    const uint32_t red = rgbOf(ColourAppDelegate::kColours[0]);
    program_->step(2);
    // The bars black, the scene red (the delegate clears with its own colour
    // only when tapped).
    ASSERT_TRUE(program_->getController().getEAGLView()->makeContextCurrent());
    glClearColor(0, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        program_->getController().windowDidResize(c.width, c.height);
        program_->step(1);
        const apptest::Picture picture = capture();
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        const int midX = (c.left + c.right) / 2;
        const int midY = (c.top + c.bottom) / 2;
        const std::pair<int, int> inside[] = {
            {c.left, midY}, {c.right - 1, midY}, {midX, c.top}, {midX, c.bottom - 1}};
        for (auto [x, y] : inside)
            EXPECT_TRUE(apptest::near(picture.rgb(x, y), red))
                << x << "," << y << ": " << std::hex << picture.rgb(x, y);
        const std::pair<int, int> outside[] = {
            {c.left - 1, midY}, {c.right, midY}, {midX, c.top - 1}, {midX, c.bottom}};
        for (auto [x, y] : outside) {
            if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
            EXPECT_EQ(picture.rgb(x, y), 0u) << x << "," << y << ": " << std::hex << picture.rgb(x, y);
        }
    }
}

TEST_F(ProgramTest, FrameTimeIsTheVirtualSixtyHertzClock) {
    std::vector<float> deltas;
    ember::Director* director = ember::Director::getInstance();
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        ember::Director::EVENT_AFTER_DRAW,
        [&](ember::EventCustom*) { deltas.push_back(director->getDeltaTime()); });
    program_->step(6);
    director->getEventDispatcher()->removeEventListener(listener);
    // The first refresh draws twice at one instant: the first layout, then
    // the display link's first tick.
    ASSERT_EQ(deltas.size(), 7u);
    EXPECT_EQ(deltas[0], 0.0f);
    EXPECT_EQ(deltas[1], 0.0f);
    for (size_t i = 2; i < deltas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(deltas[i], 1.0f / 60, 1e-6);
    }
}

TEST_F(ProgramTest, BackgroundStopsDrawingAndForegroundResumes) {
    int frames = 0;
    ember::Director* director = ember::Director::getInstance();
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        ember::Director::EVENT_AFTER_DRAW, [&](ember::EventCustom*) { ++frames; });
    program_->step(2);
    const int before = frames;
    program_->getShell().enterBackground();
    program_->step(5);
    EXPECT_EQ(frames, before);
    program_->getShell().enterForeground();
    program_->step(2);
    EXPECT_EQ(frames, before + 2);
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ProgramTest, StoppingEndsTheDirectorInsideItsOwnTickAndFlushesDefaults) {
    program_->step(2);
    host::UserDefaults::standard().setInteger("progress", 7);
    const std::string store = host::UserDefaults::standard().storePath();
    EXPECT_EQ(program_->stop(), 0);
    // The link was destroyed from inside its own callback and nothing is left
    // to fire; a second stop does nothing.
    EXPECT_EQ(host::RunLoop::main().liveDisplayLinkCount(), 0);
    EXPECT_EQ(program_->stop(), 0);
    EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("progress"), 7) << store;
}

// With the display gone nothing may draw: the keys are written without the
// director being ended.
TEST_F(ProgramTest, ALostDisplayWritesTheKeysWithoutEndingTheDirector) {
    program_->step(2);
    host::UserDefaults::standard().setInteger("progress", 9);
    ::testing::internal::CaptureStderr();
    program_->getController().displayLost();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the saved keys are written"), std::string::npos);
    EXPECT_EQ(host::RunLoop::main().liveDisplayLinkCount(), 1);
    EXPECT_TRUE(host::UserDefaults::standard().isDurable());
    EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("progress"), 9);
}

// Headless, nothing else hands a frame's commands to the driver: left
// unflushed they pile up in it, about 100 MB a second.
TEST_F(ProgramTest, EveryHeadlessFrameIsFlushedToTheDriver) {
    int frames = 0;
    ember::Director* director = ember::Director::getInstance();
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        ember::Director::EVENT_AFTER_DRAW, [&](ember::EventCustom*) { ++frames; });
    const int before = glFlushCalls;
    program_->step(30);
    director->getEventDispatcher()->removeEventListener(listener);
    EXPECT_GE(frames, 30);
    EXPECT_GE(glFlushCalls - before, frames);
}

// A signal only sets a flag; the run loop notices it and the program stops as
// closing the window does.
TEST_F(ProgramTest, AStopSignalEndsTheRunAndTheStopFlushesTheDefaults) {
    Program::installStopSignals();
    program_->step(2);
    host::UserDefaults::standard().setInteger("progress", 11);
    std::raise(SIGTERM);
    EXPECT_TRUE(Program::stopSignalled());
    program_->run(); // no frame limit: only the signal ends it
    EXPECT_EQ(program_->stop(), 0);
    Program::removeStopSignals();
    EXPECT_EQ(host::RunLoop::main().liveDisplayLinkCount(), 0);
    EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("progress"), 11);
}

// A store that cannot be parsed is moved aside (and said so) at launch, not
// first when the program stops.
class DamagedStoreProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        const std::string preferences = data_ / "Library/Preferences";
        for (const std::string& folder : {data_ / "Library", preferences})
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::ofstream(preferences + "/com.morvane.game.plist") << "<plist version=\"1.0\"><dict><key>lev";
        ProgramTest::SetUp();
    }
};

TEST_F(DamagedStoreProgramTest, IsMovedAsideAtLaunch) {
    std::vector<std::string> aside;
    if (DIR* dir = opendir((data_ / "Library/Preferences").c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.find(".corrupt-") != std::string::npos) aside.push_back(name);
        }
        closedir(dir);
    }
    EXPECT_EQ(aside.size(), 1u);
}

class ScriptedProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(parseScript("wait 2\nshot first\ntap 480 270\nwait 1\nshot second.png\nquit\nwait 1000\n",
                                script_, error));
        ProgramTest::SetUp();
    }
};

TEST_F(ScriptedProgramTest, ScriptTapsShootsAndQuits) {
    program_->run();
    EXPECT_TRUE(program_->getShell().isQuitRequested());
    EXPECT_LT(program_->getShell().getRefreshCount(), 20u);
    const apptest::Picture first = apptest::readPng(data_ / "shots/first.png");
    const apptest::Picture second = apptest::readPng(data_ / "shots/second.png");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.width, 960);
    EXPECT_TRUE(apptest::near(first.rgb(480, 270), rgbOf(ColourAppDelegate::kColours[0])));
    EXPECT_TRUE(apptest::near(second.rgb(480, 270), rgbOf(ColourAppDelegate::kColours[1])));
    EXPECT_EQ(app_.getTapCount(), 1);
}

} // namespace

namespace {

TEST_F(ProgramTest, RootViewControllerRotatesOnlyToLandscapeAndReportsTheViewSize) {
    RootViewController* controller = program_->getController().viewController();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(program_->getController().isRootViewController());
    const bool expected[] = {false, false, false, true, true, false};
    for (int orientation = 0; orientation < 6; ++orientation)
        EXPECT_EQ(controller->shouldAutorotateToInterfaceOrientation(orientation), expected[orientation]);
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 26u);
    EXPECT_EQ(controller->supportedInterfaceOrientations() & (1u << 2), 0u); // never upside down

    controller->didRotateFromInterfaceOrientation(1);
    EXPECT_EQ(app_.screenSizes, (std::vector<std::pair<int, int>>{{960, 540}}));
}

} // namespace
