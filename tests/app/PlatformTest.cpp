#include "ember/graphics/view/GLView.h"
#include "ember/platform/ios/EMDirectorCaller.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMES2Renderer.h"
#include "ember/platform/ios/GLViewImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ember::EMDirectorCaller;
using ember::EMEAGLView;

TEST(DirectorCallerTest, FrameIntervalIsSecondsTimesSixtyButNeverBelowOne) {
    struct Case {
        double seconds;
        int current;
        int expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1.0 / 60, 0, 1},     {1.0 / 30, 0, 2},
        {0.25, 0, 15},        {1.0 / 120, 0, 1}, // faster than the screen: once per refresh, not 0
        {1.0 / 1000, 7, 1},   {0.0, 4, 4},       // unusable intervals keep the link as it is
        {-1.0, 4, 4},         {inf, 4, 4},
        {std::nan(""), 0, 1}, {1e300, 1, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(EMDirectorCaller::frameIntervalFor(c.seconds, c.current), c.expected);
    }
}

// Records what the platform view hands the engine's GL view.
class RecordingGLView : public ember::GLView {
public:
    struct Call {
        char phase;
        int count;
        std::vector<intptr_t> ids;
        std::vector<float> xs;
        std::vector<float> ys;
    };
    std::vector<Call> calls;

    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void handleTouchesBegin(int n, intptr_t ids[], float xs[], float ys[]) override {
        record('b', n, ids, xs, ys);
    }
    void handleTouchesMove(int n, intptr_t ids[], float xs[], float ys[]) override {
        record('m', n, ids, xs, ys);
    }
    void handleTouchesEnd(int n, intptr_t ids[], float xs[], float ys[]) override {
        record('e', n, ids, xs, ys);
    }
    void handleTouchesCancel(int n, intptr_t ids[], float xs[], float ys[]) override {
        record('c', n, ids, xs, ys);
    }

private:
    void record(char phase, int n, intptr_t ids[], float xs[], float ys[]) {
        calls.push_back(Call{phase, n, std::vector<intptr_t>(ids, ids + n), std::vector<float>(xs, xs + n),
                             std::vector<float>(ys, ys + n)});
    }
};

TEST(EAGLViewTouchTest, MoreThanTenTouchesGoInGroupsOfTenScaledToPixels) {
    std::vector<host::Touch> touches(25);
    for (int i = 0; i < 25; ++i)
        touches[i] = host::Touch{100 + i, static_cast<float>(i), static_cast<float>(2 * i)};
    RecordingGLView view;
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Moved, touches.data(), 25, 2.0f);
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].count, 10);
    EXPECT_EQ(view.calls[1].count, 10);
    EXPECT_EQ(view.calls[2].count, 5);
    for (const auto& call : view.calls)
        EXPECT_EQ(call.phase, 'm');
    // The last touch lands in the last group with its own id, times the scale.
    EXPECT_EQ(view.calls[2].ids.back(), 124);
    EXPECT_FLOAT_EQ(view.calls[2].xs.back(), 48.0f);
    EXPECT_FLOAT_EQ(view.calls[2].ys.back(), 96.0f);
    EXPECT_FLOAT_EQ(view.calls[1].xs.front(), 20.0f);
}

TEST(EAGLViewTouchTest, EachPhaseReachesItsHandlerAndNothingIsSentForNoTouches) {
    host::Touch touch{7, 10.5f, 3.0f};
    RecordingGLView view;
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Began, &touch, 1, 1.0f);
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Ended, &touch, 1, 1.0f);
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Cancelled, &touch, 1, 1.0f);
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Began, &touch, 0, 1.0f);
    EMEAGLView::forwardTouches(nullptr, EMEAGLView::TouchPhase::Began, &touch, 1, 1.0f);
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(std::string() + view.calls[0].phase + view.calls[1].phase + view.calls[2].phase, "bec");
    EXPECT_FLOAT_EQ(view.calls[0].xs[0], 10.5f);
}

TEST(ES2RendererTest, DiscardOnlyWithTheExtensionAndAnEntryPoint) {
    int entry = 0;
    struct Case {
        const char* extensions;
        const void* entryPoint;
        bool expected;
    };
    const Case cases[] = {
        {"GL_OES_depth24 GL_EXT_discard_framebuffer GL_OES_rgb8_rgba8", &entry, true},
        {"GL_EXT_discard_framebuffer", &entry, true},
        {"GL_OES_depth24 GL_OES_rgb8_rgba8", &entry, false},
        {"GL_EXT_discard_framebuffer_extra", &entry, false},
        {"GL_EXT_discard_framebuffer", nullptr, false},
        {nullptr, &entry, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions ? c.extensions : "(null)");
        EXPECT_EQ(ember::EMES2Renderer::discardSupported(c.extensions, c.entryPoint), c.expected);
    }
}

TEST(GLViewImplTest, ContextAttributesChooseTheSurfaceFormats) {
    EXPECT_EQ(EMEAGLView::convertPixelFormat("EAGLColorFormat565"), 0x8D62u);
    EXPECT_EQ(EMEAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), 0x8058u);

    ember::GLView::setGLContextAttrs({5, 6, 5, 0, 16, 0});
    ember::GLViewImpl::convertAttrs();
    EXPECT_EQ(ember::GLViewImpl::surfacePixelFormat, "EAGLColorFormat565");
    EXPECT_EQ(ember::GLViewImpl::surfaceDepthFormat, 0x81A5u);

    ember::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    ember::GLViewImpl::convertAttrs();
    EXPECT_EQ(ember::GLViewImpl::surfacePixelFormat, "EAGLColorFormatRGBA8");
    EXPECT_EQ(ember::GLViewImpl::surfaceDepthFormat, 0x88F0u);
}

} // namespace
