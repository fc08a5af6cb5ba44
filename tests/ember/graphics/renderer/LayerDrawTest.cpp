/*
 * Draws colour and gradient layers through the test renderer into an off-screen pixel target and
 * reads the pixels back. drawLayer calls the layer's draw on renderer_ and then renders at once,
 * so each check sees only that layer's output. TearDown empties the current autorelease pool
 * between tests. A separate test makes one layer with no current GL context and another under a
 * fresh one, and checks that only the second gets a program that GL reports as linked.
 */
#include "ember/graphics/nodes/LayerColor.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/nodes/LayerGradient.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/PixelTarget.h"
#include "tests/support/GLFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ember {
namespace {

using test::Rgba;

class LayerDrawTest : public test::RendererTest {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Renders straight after draw, so the target can be read as soon as this returns; the flags
    // argument is always 0.
    void drawLayer(LayerColor* layer, const Mat4& modelView = Mat4::IDENTITY) {
        layer->draw(renderer_.get(), modelView, 0);
        renderer_->render();
    }
};

TEST_F(LayerDrawTest, ColourLayerFillsItsRectangleWithStraightAlpha) {
    // A 32 x 16 red layer at alpha 128; the translation below puts its lower-left corner at (8,
    // 8).
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 32, 16);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getGLProgramState(), nullptr);
    EXPECT_EQ(layer->getGLProgramState()->getGLProgram(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP)
                  ->getGLProgram());

    test::PixelTarget target(64, 64);
    target.clear({0, 0, 255, 255});
    Mat4 modelView;
    Mat4::createTranslation(8, 8, 0, &modelView);
    // Counts are read from the director's renderer, and clearing them just before the draw leaves
    // only this draw's batch and vertices.
    Renderer* counters = Director::getInstance()->getRenderer();
    counters->clearDrawStats();
    drawLayer(layer, modelView);

    // Half red over opaque blue; the layer covers x 8..40, y 8..24.
    const Rgba inside = {128, 0, 127, 191};
    // Each sample sits one pixel inside a corner. With source alpha 128/255 ≈ 0.502, red is 255 ×
    // 0.502 ≈ 128, blue 255 × 0.498 ≈ 127, and alpha 128 × 0.502 + 255 × 0.498 ≈ 191.
    for (const auto& [x, y] : {std::pair{9, 9}, {39, 9}, {9, 23}, {39, 23}}) {
        EXPECT_TRUE(target.pixel(x, y).near(inside)) << x << "," << y << ": " << target.pixel(x, y);
    }
    // Each sample lies one pixel outside a different edge and must keep the exact clear colour.
    for (const auto& [x, y] : {std::pair{7, 9}, {41, 9}, {9, 25}, {9, 7}}) {
        EXPECT_EQ(target.pixel(x, y), (Rgba{0, 0, 255, 255})) << x << "," << y;
    }
    // The whole layer goes out as one batch of four vertices.
    EXPECT_EQ(counters->getDrawnBatches(), 1u);
    EXPECT_EQ(counters->getDrawnVertices(), 4u);
}

TEST_F(LayerDrawTest, GradientRunsFromStartToEndAlongItsVector) {
    struct Case {
        const char* name;
        Vec2 vector;
        bool vertical;   // the colour changes with y, else with x
        bool startAtLow; // the start colour at y = 0 (or x = 0)
    };
    const Case cases[] = {
        {"downwards (default)", Vec2(0, -1), true, false},
        {"upwards", Vec2(0, 1), true, true},
        {"to the right", Vec2(1, 0), false, true},
    };
    test::PixelTarget target(64, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer =
            LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255), c.vector);
        ASSERT_NE(layer, nullptr);
        // At the full target size the ramp spans all 64 pixels, and with blending off the red
        // clear colour cannot mix into the greys.
        layer->setContentSize(Size(64, 64));
        layer->setBlendFunc(BlendFunc::OFF);
        target.clear({255, 0, 0, 255});
        drawLayer(layer);
        for (int at : {0, 20, 43, 63}) {
            const Rgba drawn = c.vertical ? target.pixel(32, at) : target.pixel(at, 32);
            // Linear across the layer, sampled at pixel centres.
            const double share = (at + 0.5) / 64.0;
            // Downwards case at 0: share is 0.5 / 64 ≈ 0.0078 and startAtLow is false, so grey =
            // round(255 × 0.0078) = 2, near black; at 63 it comes to 253, near white.
            const int grey = static_cast<int>(std::lround(255 * (c.startAtLow ? 1 - share : share)));
            EXPECT_TRUE(drawn.near({grey, grey, grey, 255}, 3)) << "at " << at << ": " << drawn;
        }
    }
}

// Nodes may be made before any GL context exists (in tests, or before the
// view); the built-in programs must not be compiled then and kept broken.
TEST(LayerBeforeAnyContextTest, DrawsNothingAndLaterLayersGetWorkingPrograms) {
    {
        // This context lives only for the block. Programs are destroyed while it is current, and
        // when it goes away no context is current for the layer below.
        test::HeadlessGLContext context;
        ASSERT_TRUE(context.isCurrent());
        GLProgramCache::destroyInstance(); // as at start, with nothing compiled
    }
    LayerColor* early = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);
    ASSERT_NE(early, nullptr);
    // With no context, the layer gets no program state at all rather than one holding a program
    // built without a context.
    EXPECT_EQ(early->getGLProgramState(), nullptr);

    test::HeadlessGLContext context;
    ASSERT_TRUE(context.isCurrent());
    // The state cache may still hold bindings from the destroyed context; invalidating it makes
    // later binds reach GL.
    GL::invalidateStateCache();
    LayerColor* later = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);
    ASSERT_NE(later->getGLProgramState(), nullptr);
    GLint linked = GL_FALSE;
    // The link status is asked of GL itself, so it shows the program really was built in this
    // context.
    glGetProgramiv(later->getGLProgramState()->getGLProgram()->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // A plain TEST has no fixture TearDown, so the pool is emptied here.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace ember
