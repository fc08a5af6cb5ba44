/*
 * Exercises the platform layer between host and engine without a device. It covers the display
 * link's interval rule, touch forwarding into a recording GLView, the framebuffer-discard check,
 * and context attributes turned into surface formats. On a headless GL surface it checks
 * renderbuffer attachments and view pixel sizes, plus keyboard focus with typed text routed
 * through the shared IME dispatcher. Tests that create EMEAGLViews make the surface current before
 * clearing the current autorelease pool. The format test resets the process state first, because
 * the surface formats live in static fields.
 */
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/events/IMEDispatcher.h"
#include "ember/graphics/view/GLView.h"
#include "ember/platform/ios/EMDirectorCaller.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMES2Renderer.h"
#include "ember/platform/ios/GLViewImpl.h"

#include "host/app/GLSurface.h"
#include "host/app/ProcessState.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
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
    // Worked cases: 0.25 s times 60 is 15 refreshes, and 1/120 gives 0.5, raised to 1. 1e300 is
    // clamped to the int maximum. Zero, negative and infinite seconds return current unchanged,
    // yet NaN gives 1 even when current is 0.
    const Case cases[] = {
        {1.0 / 60, 0, 1},     {1.0 / 30, 0, 2},
        {0.25, 0, 15},        {1.0 / 120, 0, 1}, // faster than the screen: once per refresh, not 0
        {1.0 / 1000, 7, 1},   {0.0, 4, 4},       // unusable intervals keep the link as it is
        {-1.0, 4, 4},         {inf, 4, 4},
        {std::nan(""), 0, 1}, {1e300, 1, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // frameIntervalFor is static, so the rule is tested without a running display link.
        EXPECT_EQ(EMDirectorCaller::frameIntervalFor(c.seconds, c.current), c.expected);
    }
}

// Records what the platform view hands the engine's GL view.
class RecordingGLView : public ember::GLView {
public:
    // One handler call: its phase letter (b, m, e or c), its count, and copies of the ids and
    // coordinates, so the caller may reuse its arrays afterwards.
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
    // Copies n elements from each array; n must not exceed any of their lengths.
    void record(char phase, int n, intptr_t ids[], float xs[], float ys[]) {
        calls.push_back(Call{phase, n, std::vector<intptr_t>(ids, ids + n), std::vector<float>(xs, xs + n),
                             std::vector<float>(ys, ys + n)});
    }
};

TEST(EAGLViewTouchTest, MoreThanTenTouchesGoInGroupsOfTenScaledToPixels) {
    // Touch i has id 100 + i at (i, 2i) points, so each recorded value shows where it came from.
    std::vector<host::Touch> touches(25);
    for (int i = 0; i < 25; ++i)
        touches[i] = host::Touch{100 + i, static_cast<float>(i), static_cast<float>(2 * i)};
    RecordingGLView view;
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Moved, touches.data(), 25, 2.0f);
    // Groups hold at most ten touches: 25 arrive as 10, 10 and 5.
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].count, 10);
    EXPECT_EQ(view.calls[1].count, 10);
    EXPECT_EQ(view.calls[2].count, 5);
    for (const auto& call : view.calls)
        EXPECT_EQ(call.phase, 'm');
    // The last touch lands in the last group with its own id, times the scale.
    EXPECT_EQ(view.calls[2].ids.back(), 124);
    // Touch 24 at scale 2: x is 24 × 2 = 48 and y is 48 × 2 = 96.
    EXPECT_FLOAT_EQ(view.calls[2].xs.back(), 48.0f);
    EXPECT_FLOAT_EQ(view.calls[2].ys.back(), 96.0f);
    // The second group starts at touch 10, whose x of 10 becomes 20.
    EXPECT_FLOAT_EQ(view.calls[1].xs.front(), 20.0f);
}

TEST(EAGLViewTouchTest, EachPhaseReachesItsHandlerAndNothingIsSentForNoTouches) {
    host::Touch touch{7, 10.5f, 3.0f};
    RecordingGLView view;
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Began, &touch, 1, 1.0f);
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Ended, &touch, 1, 1.0f);
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Cancelled, &touch, 1, 1.0f);
    // A count of zero sends nothing.
    EMEAGLView::forwardTouches(&view, EMEAGLView::TouchPhase::Began, &touch, 0, 1.0f);
    // A null view is skipped without a call.
    EMEAGLView::forwardTouches(nullptr, EMEAGLView::TouchPhase::Began, &touch, 1, 1.0f);
    // Only Began, Ended and Cancelled reached the view, in that order, as b, e and c.
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(std::string() + view.calls[0].phase + view.calls[1].phase + view.calls[2].phase, "bec");
    EXPECT_FLOAT_EQ(view.calls[0].xs[0], 10.5f);
}

TEST(ES2RendererTest, DiscardOnlyWithTheExtensionAndAnEntryPoint) {
    // entry is used only through its address, as a non-null entry point.
    int entry = 0;
    struct Case {
        const char* extensions;
        const void* entryPoint;
        bool expected;
    };
    // The name must match a whole space-separated entry, so a longer name that contains it fails.
    // A null extension string or a null entry point also fails.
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
        // A null string is traced as "(null)", because SCOPED_TRACE cannot take a null char
        // pointer.
        EXPECT_EQ(ember::EMES2Renderer::discardSupported(c.extensions, c.entryPoint), c.expected);
    }
}

TEST(GLViewImplTest, ContextAttributesChooseTheSurfaceFormats) {
    // The formats of a new process, whatever ran before.
    host::ProcessState::resetAll();
    EXPECT_EQ(EMEAGLView::convertPixelFormat("EAGLColorFormat565"), 0x8D62u);
    EXPECT_EQ(EMEAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), 0x8058u);

    // convertAttrs reads the attributes set last into the static surfacePixelFormat and
    // surfaceDepthFormat, so setGLContextAttrs must come first each time.
    ember::GLView::setGLContextAttrs({5, 6, 5, 0, 16, 0});
    ember::GLViewImpl::convertAttrs();
    EXPECT_EQ(ember::GLViewImpl::surfacePixelFormat, "EAGLColorFormat565");
    EXPECT_EQ(ember::GLViewImpl::surfaceDepthFormat, 0x81A5u);

    ember::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    ember::GLViewImpl::convertAttrs();
    EXPECT_EQ(ember::GLViewImpl::surfacePixelFormat, "EAGLColorFormatRGBA8");
    EXPECT_EQ(ember::GLViewImpl::surfaceDepthFormat, 0x88F0u);
}

// What resizing leaves attached to the framebuffer, per depth format: the
// packed depth-stencil buffer serves both attachments, depth 24 only depth.
TEST(ES2RendererTest, DepthFormatDecidesTheDepthAndStencilAttachments) {
    std::string error;
    // The headless surface gives the renderers a current context; if creation fails, the error
    // text is printed.
    std::unique_ptr<host::GLSurface> surface = host::createHeadlessGLSurface(64, 32, &error);
    ASSERT_TRUE(surface) << error;
    struct Case {
        uint32_t depthFormat;
        bool depth;
        bool stencil;
    };
    // A depth format of 0 asks for no depth buffer, so neither attachment point gets a name.
    const Case cases[] = {
        {ember::EMES2Renderer::kDepth24Stencil8, true, true},
        {ember::EMES2Renderer::kDepthComponent24, true, false},
        {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthFormat);
        // Every case draws into the same surface, and each renderer is deleted before the next one
        // is created.
        ember::EMES2Renderer* renderer = ember::EMES2Renderer::create(c.depthFormat, 0x8058, surface.get());
        ASSERT_NE(renderer, nullptr);
        // The backing size is read back after resizeFromLayer and must match the requested 64 by
        // 32.
        EXPECT_TRUE(renderer->resizeFromLayer(64, 32));
        EXPECT_EQ(renderer->getBackingWidth(), 64);
        EXPECT_EQ(renderer->getBackingHeight(), 32);
        // The attachment queries work on the bound framebuffer, so the renderer's own framebuffer
        // is bound first.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->getDefaultFramebuffer());
        GLint depthName = 0;
        GLint stencilName = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
        EXPECT_EQ(depthName != 0, c.depth);
        EXPECT_EQ(stencilName != 0, c.stencil);
        if (c.stencil) {
            EXPECT_EQ(stencilName, depthName);
        }
        delete renderer;
    }
}

TEST(EAGLViewTest, SurfaceSizeIsTruncatedPointsTimesContentScale) {
    std::string error;
    std::unique_ptr<host::GLSurface> surface = host::createHeadlessGLSurface(568, 320, &error);
    ASSERT_TRUE(surface) << error;
    struct Case {
        float width, height, scale;
        int widthPx, heightPx;
    };
    // Pixels are truncated too: 101 × 1.5 = 151.5 becomes 151, and 51 × 1.5 = 76.5 becomes 76.
    // 568.9 is first cut to 568, then doubled to 1136.
    const Case cases[] = {
        {568, 320, 2, 1136, 640},
        {568.9f, 320.5f, 2, 1136, 640}, // points are truncated before scaling
        {101, 51, 1.5f, 151, 76},
        {960, 540, 1, 960, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The view is created at its point size; setContentScaleFactor then decides its pixel
        // size.
        EMEAGLView* view = EMEAGLView::create(ember::Rect(0, 0, c.width, c.height),
                                              EMEAGLView::kColorFormatRGBA8, 0, surface.get());
        ASSERT_NE(view, nullptr);
        view->setContentScaleFactor(c.scale);
        EXPECT_EQ(view->getWidth(), c.widthPx);
        EXPECT_EQ(view->getHeight(), c.heightPx);
    }
    // The views are not deleted by the test; the surface is made current before the current
    // autorelease pool is cleared.
    surface->makeCurrent();
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
}

// Records typed text as the attached keyboard delegate.
class TypingDelegate : public ember::IMEDelegate {
public:
    // typed gathers every insertText in order; deletes only counts deleteBackward calls, so
    // deletions leave typed unchanged.
    std::string typed;
    int deletes = 0;
    void insertText(const char* text, size_t length) override { typed.append(text, length); }
    void deleteBackward() override { ++deletes; }
};

TEST(EAGLViewTest, KeyboardStateMovesFocusAndTypedTextReachesTheDispatcher) {
    std::string error;
    std::unique_ptr<host::GLSurface> surface = host::createHeadlessGLSurface(64, 32, &error);
    ASSERT_TRUE(surface) << error;
    EMEAGLView* view =
        EMEAGLView::create(ember::Rect(0, 0, 64, 32), EMEAGLView::kColorFormatRGBA8, 0, surface.get());
    ASSERT_NE(view, nullptr);
    // The GL view wraps the platform view, so setIMEKeyboardState on it moves the platform view's
    // focus.
    ember::GLViewImpl* glView = ember::GLViewImpl::createWithEAGLView(view);
    ASSERT_NE(glView, nullptr);

    // Text fields keep the keyboard until the GL view asks for it.
    EXPECT_FALSE(view->canBecomeFirstResponder());
    // Asking for the keyboard makes the view first responder, and only from then on may it become
    // one.
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->canBecomeFirstResponder());
    EXPECT_FALSE(view->hasText());

    TypingDelegate delegate;
    ember::IMEDispatcher* dispatcher = ember::IMEDispatcher::sharedDispatcher();
    dispatcher->addDelegate(&delegate);
    // The delegate is added and then attached, and typed text reaches it only while attached.
    ASSERT_TRUE(dispatcher->attachDelegateWithIME(&delegate));
    view->insertText("门");
    view->deleteBackward();
    // Marked text is a composition. unmarkText commits "ni" to the delegate, but insertText over
    // the marked "hao" replaces it, so the delegate gets 门, ni and 好 and never hao.
    view->setMarkedText("ni");
    EXPECT_EQ(view->getMarkedText(), "ni");
    view->unmarkText();
    EXPECT_EQ(view->getMarkedText(), "");
    view->setMarkedText("hao");
    view->insertText("好"); // typing over a composition drops it
    EXPECT_EQ(delegate.typed, "门ni好");
    EXPECT_EQ(delegate.deletes, 1);
    // The dispatcher is shared, so the delegate on this stack frame is removed before the test
    // ends.
    dispatcher->removeDelegate(&delegate);

    // Giving the keyboard back resigns first responder and refuses focus again.
    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->canBecomeFirstResponder());
    surface->makeCurrent();
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
