/*
 * Tests how GLView fits a design resolution into a window frame under each resolution policy. It
 * covers the scale factors, the GL viewport, the design and visible sizes, the mapping from frame
 * pixels to design points and from design points to whole pixels, and the viewport and scissor
 * sent to GL. A TestView stubs the platform operations so the geometry runs without a window. Most
 * tables use a 1136 x 640 frame against a 960 x 540 design. resizeFrame refits the design under
 * the stored policy, while setFrameSize alone does not.
 */
#include "ember/graphics/view/GLView.h"

#include "ember/graphics/director/Director.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace ember {
namespace {

// The base class with the platform's pure operations filled in.
class TestView : public GLView {
public:
    // The constructor only sets the frame, so the policy stays UNKNOWN until
    // setDesignResolutionSize.
    TestView(float frameWidth, float frameHeight) { setFrameSize(frameWidth, frameHeight); }

    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    // Counts calls so the test can see pollInputEvents reach this hook.
    void pollEvents() override { ++polls; }

    int polls = 0;
};

// Released at scope exit, as the platform's owner would.
struct ViewHolder {
    explicit ViewHolder(TestView* v) : view(v) {}
    // Releases the view even when an ASSERT ends the test early.
    ~ViewHolder() { view->release(); }
    TestView* operator->() const { return view; }
    TestView* view;
};

// A tolerance of 1e-3 points absorbs float error in values such as 1136.5926.
constexpr float kTolerance = 1e-3f;

void expectRect(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_NEAR(actual.origin.x, x, kTolerance);
    EXPECT_NEAR(actual.origin.y, y, kTolerance);
    EXPECT_NEAR(actual.size.width, w, kTolerance);
    EXPECT_NEAR(actual.size.height, h, kTolerance);
}

TEST(GLViewTest, StartsUnscaledWithUnknownPolicy) {
    ViewHolder view(new TestView(0, 0));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getScaleY(), 1.0f);
    // A 0 x 0 frame gives an empty viewport.
    expectRect(view->getViewPortRect(), 0, 0, 0, 0);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(0, 0));
}

TEST(GLViewTest, PollInputEventsGoesThroughPollEvents) {
    ViewHolder view(new TestView(0, 0));
    view->pollInputEvents();
    EXPECT_EQ(view->polls, 1);
}

struct PolicyCase {
    const char* name;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float viewX, viewY, viewW, viewH;
    float designW, designH; // after the policy's adjustment
    float visibleW, visibleH;
    float originX, originY;
};

// Frame 1136 x 640 pixels, design 960 x 540 points.
const PolicyCase kPolicyCases[] = {
    {"EXACT_FIT", ResolutionPolicy::EXACT_FIT, 1136.f / 960, 640.f / 540, 0, 0, 1136, 640, 960, 540, 960, 540,
     0, 0},
    {"NO_BORDER", ResolutionPolicy::NO_BORDER, 640.f / 540, 640.f / 540, -0.8889f, 0, 1137.7778f, 640, 960,
     540, 958.5f, 540, 0.75f, 0},
    {"SHOW_ALL", ResolutionPolicy::SHOW_ALL, 1136.f / 960, 1136.f / 960, 0, 0.5f, 1136, 639, 960, 540, 960,
     540, 0, 0},
    {"FIXED_HEIGHT", ResolutionPolicy::FIXED_HEIGHT, 640.f / 540, 640.f / 540, -0.2963f, 0, 1136.5926f, 640,
     959, 540, 959, 540, 0, 0},
    {"FIXED_WIDTH", ResolutionPolicy::FIXED_WIDTH, 1136.f / 960, 1136.f / 960, 0, -0.0917f, 1136, 640.1833f,
     960, 541, 960, 541, 0, 0},
    {"UNKNOWN", ResolutionPolicy::UNKNOWN, 1136.f / 960, 640.f / 540, 0, 0, 1136, 640, 960, 540, 960, 540, 0,
     0},
};

TEST(GLViewTest, EveryPolicyFitsTheDesignIntoTheFrame) {
    for (const PolicyCase& c : kPolicyCases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no policy carries over.
        ViewHolder view(new TestView(1136, 640));
        view->setDesignResolutionSize(960, 540, c.policy);

        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-5f);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-5f);
        expectRect(view->getViewPortRect(), c.viewX, c.viewY, c.viewW, c.viewH);
        EXPECT_EQ(view->getDesignResolutionSize(), Size(c.designW, c.designH));
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleW, kTolerance);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleH, kTolerance);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.originX, kTolerance);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.originY, kTolerance);
        expectRect(view->getVisibleRect(), c.originX, c.originY, c.visibleW, c.visibleH);
        EXPECT_EQ(view->getFrameSize(), Size(1136, 640));
    }
}

TEST(GLViewTest, FixedHeightDesignWidthFollowsTheFrame) {
    struct Case {
        float frameW, frameH, designW;
    };
    // Each design width is the frame width divided by the scale frameH / 540, rounded up. 1334 x
    // 750 gives 1334 / 1.38889 = 960.48, so 961 is expected; 2048 x 1536 gives exactly 720.
    const Case cases[] = {
        {1136, 640, 959}, {2048, 1536, 720}, {1334, 750, 961},
        {1280, 720, 960}, {1920, 1080, 960}, {2436, 1125, 1170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frameW << "x" << c.frameH);
        ViewHolder view(new TestView(c.frameW, c.frameH));
        view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
        EXPECT_EQ(view->getDesignResolutionSize(), Size(c.designW, 540));
        EXPECT_EQ(view->getVisibleSize(), Size(c.designW, 540));
    }
}

TEST(GLViewTest, DesignSizeBecomesTheDirectorsWindowSize) {
    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
    // The window size is the adjusted design width, 959, not the 960 asked for.
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(959, 540));
}

TEST(GLViewTest, ZeroDesignSideIsIgnored) {
    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::SHOW_ALL);
    const Rect viewport = view->getViewPortRect();

    // A zero width or height leaves the policy, design and viewport as the SHOW_ALL call set them.
    view->setDesignResolutionSize(0, 540, ResolutionPolicy::EXACT_FIT);
    view->setDesignResolutionSize(960, 0, ResolutionPolicy::EXACT_FIT);

    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(960, 540));
    EXPECT_EQ(view->getViewPortRect(), viewport);
}

TEST(GLViewTest, NegativeDesignSideIsStoredButChangesNoScale) {
    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::SHOW_ALL);
    const float scaleX = view->getScaleX();
    const Rect viewport = view->getViewPortRect();

    // Unlike zero, a negative side is taken: design and policy change, but scale and viewport keep
    // the SHOW_ALL values.
    view->setDesignResolutionSize(-960, 540, ResolutionPolicy::EXACT_FIT);

    EXPECT_EQ(view->getDesignResolutionSize(), Size(-960, 540));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getScaleX(), scaleX);
    EXPECT_EQ(view->getViewPortRect(), viewport);
}

TEST(GLViewTest, FrameSizeResetsTheDesignSizeWithoutRecomputing) {
    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
    const float scaleY = view->getScaleY();

    // setFrameSize makes the design the frame's size and keeps the old scale and the FIXED_HEIGHT
    // viewport from the 1136 x 640 frame.
    view->setFrameSize(800, 600);

    EXPECT_EQ(view->getFrameSize(), Size(800, 600));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(800, 600));
    EXPECT_EQ(view->getScaleY(), scaleY);
    expectRect(view->getViewPortRect(), -0.2963f, 0, 1136.5926f, 640);
}

// A window resized under a 960 x 540 frame: the design is fitted again under
// its policy, and a frame pixel maps to the design point drawn there.
TEST(GLViewTest, AResizedFrameIsFittedAgainUnderThePolicy) {
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        bool designSet;
        float frameW, frameH;
        float scaleX, scaleY;
        float viewX, viewY, viewW, viewH;
        float designW, designH;
        Vec2 pixel, point; // a frame pixel, top-left origin, and its design point
    };
    // A pixel maps to a point by taking off the viewport offset and dividing by the scale. Under
    // SHOW_ALL taller, the scale is 0.5 with a 135-pixel bar, so pixel (240, 270) is point (480,
    // 270). FIXED_HEIGHT wider keeps the 960-point design 160 pixels in, so pixel 1200 lands at
    // 1040, past the design's right edge.
    const Case cases[] = {
        {"FIXED_HEIGHT, same shape", ResolutionPolicy::FIXED_HEIGHT, true, 1440, 810, 1.5f, 1.5f, 0, 0, 1440,
         810, 960, 540, Vec2(1305, 690), Vec2(870, 460)},
        {"FIXED_HEIGHT, wider", ResolutionPolicy::FIXED_HEIGHT, true, 1280, 540, 1, 1, 160, 0, 960, 540, 960,
         540, Vec2(1200, 10), Vec2(1040, 10)},
        {"FIXED_WIDTH, taller", ResolutionPolicy::FIXED_WIDTH, true, 960, 1080, 1, 1, 0, 270, 960, 540, 960,
         540, Vec2(10, 300), Vec2(10, 30)},
        {"SHOW_ALL, wider", ResolutionPolicy::SHOW_ALL, true, 1280, 540, 1, 1, 160, 0, 960, 540, 960, 540,
         Vec2(160, 540), Vec2(0, 540)},
        {"SHOW_ALL, taller", ResolutionPolicy::SHOW_ALL, true, 480, 540, 0.5f, 0.5f, 0, 135, 480, 270, 960,
         540, Vec2(240, 270), Vec2(480, 270)},
        {"NO_BORDER, wider", ResolutionPolicy::NO_BORDER, true, 1280, 540, 4.f / 3, 4.f / 3, 0, -90, 1280,
         720, 960, 540, Vec2(0, 0), Vec2(0, 67.5f)},
        {"EXACT_FIT, wider", ResolutionPolicy::EXACT_FIT, true, 1920, 540, 2, 1, 0, 0, 1920, 540, 960, 540,
         Vec2(1920, 540), Vec2(960, 540)},
        {"no design set", ResolutionPolicy::UNKNOWN, false, 1280, 720, 1, 1, 0, 0, 1280, 720, 1280, 720,
         Vec2(1280, 720), Vec2(1280, 720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHolder view(new TestView(960, 540));
        // Without a design the policy stays UNKNOWN, and the design follows the resized frame.
        if (c.designSet) view->setDesignResolutionSize(960, 540, c.policy);

        view->resizeFrame(c.frameW, c.frameH);

        EXPECT_EQ(view->getFrameSize(), Size(c.frameW, c.frameH));
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-5f);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-5f);
        expectRect(view->getViewPortRect(), c.viewX, c.viewY, c.viewW, c.viewH);
        EXPECT_EQ(view->getDesignResolutionSize(), Size(c.designW, c.designH));
        EXPECT_EQ(Director::getInstance()->getWinSize(), Size(c.designW, c.designH));
        const Vec2 point = view->framePixelsToDesign(c.pixel.x, c.pixel.y);
        EXPECT_NEAR(point.x, c.point.x, kTolerance);
        EXPECT_NEAR(point.y, c.point.y, kTolerance);
    }
}

// The scenes a fixed-height design laid out keep their width through
// resizes of any shape: the window shows them whole.
TEST(GLViewTest, AFixedHeightDesignKeepsItsWidthBackAndForth) {
    ViewHolder view(new TestView(960, 540));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
    view->resizeFrame(700, 540);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(960, 540));
    // At 700 x 540 the scale is the smaller of 700/960 and 540/540, which is 0.72917. That gives
    // 393.75 pixels of height centred at (540 - 393.75) / 2 = 73.125, and the design width stays
    // 960.
    expectRect(view->getViewPortRect(), 0, 73.125f, 700, 393.75f);
    view->resizeFrame(1920, 1080);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(960, 540));
    // Back at 1920 x 1080, both sides fit at a scale of 2.
    EXPECT_EQ(view->getScaleY(), 2.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::FIXED_HEIGHT);
}

// A window of any shape under the game's fixed-height design: the design
// area is drawn up to the window's edges along the side it fills (no pixel
// row or column left out where the scale is not exact), and a touch on the
// drawn area's edges lands on the design's edges.
TEST(GLViewTest, AResizedWindowIsDrawnAndTouchedUpToItsEdges) {
    struct Case {
        float frameW, frameH;
        GLView::PixelBox drawn; // GL's bottom-left origin
    };
    const Case cases[] = {
        {500, 900, {0, 309, 500, 282}},  // scale 0.5208: 499.99997 pixels wide
        {1000, 700, {0, 69, 1000, 562}}, // 999.99994 wide, 562.5 high from 68.75
        {961, 541, {0, 0, 961, 541}},    // 540.56 high from 0.22
        {1334, 750, {0, 0, 1334, 750}},  // 1333.33 wide from 0.33
        {1280, 720, {0, 0, 1280, 720}},  // exact
        {1280, 540, {160, 0, 960, 540}}, // exact, bars at the sides
        {480, 540, {0, 135, 480, 270}},  // exact, bars above and below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frameW << "x" << c.frameH);
        ViewHolder view(new TestView(960, 540));
        view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
        view->resizeFrame(c.frameW, c.frameH);

        // For 500 x 900 the scale is 500/960, so the design is 281.25 pixels high centred at
        // 309.375. Its edges round to 309 and 591, which makes 282 high.
        const GLView::PixelBox drawn = view->pointsToPixels(0, 0, 960, 540);
        EXPECT_EQ(drawn.x, c.drawn.x);
        EXPECT_EQ(drawn.y, c.drawn.y);
        EXPECT_EQ(drawn.width, c.drawn.width);
        EXPECT_EQ(drawn.height, c.drawn.height);

        // The drawn area's corners in touch coordinates (top-left origin).
        const float left = static_cast<float>(c.drawn.x);
        const float right = static_cast<float>(c.drawn.x + c.drawn.width);
        // Touch coordinates have the origin at the top, so GL's bottom-left rows are flipped
        // against the frame height.
        const float top = c.frameH - static_cast<float>(c.drawn.y + c.drawn.height);
        const float bottom = c.frameH - static_cast<float>(c.drawn.y);
        const Vec2 topLeft = view->framePixelsToDesign(left, top);
        const Vec2 bottomRight = view->framePixelsToDesign(right, bottom);
        EXPECT_NEAR(topLeft.x, 0, kTolerance);
        EXPECT_NEAR(topLeft.y, 0, kTolerance);
        EXPECT_NEAR(bottomRight.x, 960, kTolerance);
        EXPECT_NEAR(bottomRight.y, 540, kTolerance);
    }
}

TEST(GLViewTest, AnEmptyFrameFromTheSurfaceChangesNothing) {
    ViewHolder view(new TestView(960, 540));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
    // Zero, negative and NaN sides are each expected to be ignored, leaving frame, design, scale
    // and viewport untouched.
    for (auto [width, height] : {std::pair{0.0f, 540.0f}, std::pair{960.0f, 0.0f}, std::pair{-4.0f, 3.0f},
                                 std::pair{std::nanf(""), 540.0f}}) {
        view->resizeFrame(width, height);
        EXPECT_EQ(view->getFrameSize(), Size(960, 540));
        EXPECT_EQ(view->getDesignResolutionSize(), Size(960, 540));
        EXPECT_EQ(view->getScaleX(), 1.0f);
        expectRect(view->getViewPortRect(), 0, 0, 960, 540);
    }
}

// Each edge goes to its nearest pixel boundary; the size is what lies
// between the two edges, so boxes that meet in points meet in pixels.
TEST(GLViewTest, PointsMapToPixelsWithEdgesRoundedToTheNearestPixel) {
    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::NO_BORDER);
    // Scale 640/540 both ways, viewport origin (-0.889, 0).
    struct Case {
        float x, y, w, h;
        int px, py, pw, ph;
    };
    const Case cases[] = {
        {0, 0, 960, 540, -1, 0, 1138, 640}, // edges at -0.89 and 1136.89
        {10, 20, 30, 40, 11, 24, 36, 47},   // 10.96 to 46.52, 23.70 to 71.11
        {40, 60, 10, 10, 47, 71, 11, 12},   // meets the box above at 47 and 71
        {-1, -1, 1, 1, -2, -1, 1, 1},       // -2.07 to -0.89, -1.19 to 0
    };
    for (const Case& c : cases) {
        // The size comes from the rounded edges. The 10 x 10 box at (40, 60) spans 46.52 to 58.37
        // and 71.11 to 82.96 pixels, so it is 11 wide and 12 high.
        GLView::PixelBox box = view->pointsToPixels(c.x, c.y, c.w, c.h);
        EXPECT_EQ(box.x, c.px) << c.x;
        EXPECT_EQ(box.y, c.py) << c.y;
        EXPECT_EQ(box.width, c.pw) << c.w;
        EXPECT_EQ(box.height, c.ph) << c.h;
    }
}

TEST(GLViewTest, ScissorReadsZeroWithoutAContext) {
    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::SHOW_ALL);
    view->setViewPortInPoints(0, 0, 960, 540);
    view->setScissorInPoints(0, 0, 960, 540);
    // No context is current, so GL reports scissoring as off.
    EXPECT_FALSE(view->isScissorEnabled());
    // With no context the box reads as zeros. Taking off the SHOW_ALL viewport's 0.5-pixel y
    // offset and dividing by the scale gives y = -0.5 / scale and an empty size.
    expectRect(view->getScissorRect(), 0, -0.5f / view->getScaleY(), 0, 0);
}

TEST(GLViewTest, ViewportAndScissorReachGL) {
    test::HeadlessGLContext context;
    if (!context.isCurrent()) GTEST_SKIP() << context.error();

    ViewHolder view(new TestView(1136, 640));
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);

    view->setViewPortInPoints(0, 0, 959, 540);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // FIXED_HEIGHT puts the viewport at -0.296 with scale 640/540, so the edges of 959 points
    // round to 0 and 1136.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 1136, 640}));

    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    view->setScissorInPoints(100, 50, 200, 100);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // x 100 becomes 100 x 1.18519 - 0.296 = 118.22, which rounds to 118, and the right edge at
    // 355.26 rounds to 355, so the box is 237 wide. The y edges at 59.26 and 177.78 give 59 and
    // 119 high.
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{118, 59, 237, 119}));
    // Back in points, within the truncation of one pixel.
    const Rect scissor = view->getScissorRect();
    // One pixel expressed in points, the allowed error for the round trip.
    const float pixel = 1 / view->getScaleX();
    EXPECT_NEAR(scissor.origin.x, 100, pixel);
    EXPECT_NEAR(scissor.origin.y, 50, pixel);
    EXPECT_NEAR(scissor.size.width, 200, pixel);
    EXPECT_NEAR(scissor.size.height, 100, pixel);
    glDisable(GL_SCISSOR_TEST);
}

TEST(GLViewTest, ContextAttributesAreProcessWide) {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    // The attributes are static, so they are set and read back without going through a view.
    GLView::setGLContextAttrs(attrs);
    GLContextAttrs stored = GLView::getGLContextAttrs();
    EXPECT_EQ(stored.redBits, 8);
    EXPECT_EQ(stored.alphaBits, 8);
    EXPECT_EQ(stored.depthBits, 24);
    EXPECT_EQ(stored.stencilBits, 8);
}

} // namespace
} // namespace ember
