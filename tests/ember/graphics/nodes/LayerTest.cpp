/*
 * Tests layers running inside the window fixture. It covers their default frame, how touch,
 * keyboard and accelerometer listeners appear and are rebuilt as settings change, the corners and
 * colours a colour layer keeps, and how a gradient layer shades its corners. RefusingLayer checks
 * that the touch listener calls a subclass override. RecordingAccelerometer installs itself as the
 * sensor for its lifetime and journals what layers ask of it. Corner arrays run (0, 0), (w, 0),
 * (0, h), (w, h), and expectColor compares colours channel by channel within 1e-6.
 */
#include "ember/graphics/nodes/Layer.h"

#include "ember/foundation/events/EventListener.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/graphics/events/Accelerometer.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/LayerGradient.h"
#include "ember/graphics/renderer/RenderQueue.h"
#include "ember/graphics/renderer/Renderer.h"
#include "tests/ember/graphics/nodes/WindowFixture.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace ember {
namespace {

using LayerTest = test::WindowTest;

// A layer that refuses touches, to show the listener calls the override.
class RefusingLayer : public Layer {
public:
    static RefusingLayer* create() {
        auto* layer = new (std::nothrow) RefusingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch*, Event*) override { return false; }
};

void expectColor(const Color4F& actual, const Color4F& expected, const char* where) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6) << where;
    EXPECT_NEAR(actual.g, expected.g, 1e-6) << where;
    EXPECT_NEAR(actual.b, expected.b, 1e-6) << where;
    EXPECT_NEAR(actual.a, expected.a, 1e-6) << where;
}

TEST_F(LayerTest, ALayerFillsTheWindowAroundItsCentre) {
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    // A plain layer takes the 960 x 540 window size and has no touch listener until touch is
    // enabled.
    EXPECT_EQ(layer->getContentSize(), Size(960, 540));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = -1>");
    EXPECT_FALSE(layer->legacyTouchBegan(nullptr, nullptr));
    EXPECT_EQ(layer->getTouchListener(), nullptr);
}

TEST_F(LayerTest, TouchListenersFollowTheModeAndSwallowSettings) {
    Layer* layer = Layer::create();
    layer->setTouchMode(Layer::ONE_BY_ONE);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTouchEnabled(true);

    // A one-by-one listener swallows touches by default, and the base layer accepts a began touch.
    auto* oneByOne = static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_EQ(oneByOne->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
    EXPECT_TRUE(oneByOne->isSwallowTouches());
    EXPECT_TRUE(oneByOne->isRegistered());
    EXPECT_EQ(oneByOne->getAssociatedNode(), layer);
    EXPECT_TRUE(oneByOne->onTouchBegan(nullptr, nullptr));

    // A change of swallowing rebuilds the listener.
    oneByOne->retain();
    layer->setSwallowsTouches(false);
    EXPECT_FALSE(oneByOne->isRegistered());
    oneByOne->release();
    auto* rebuilt = static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->isSwallowTouches());
    EXPECT_TRUE(rebuilt->isRegistered());

    // Switching mode rebuilds the listener as an all-at-once one while touch stays enabled.
    layer->setTouchMode(Layer::ALL_AT_ONCE);
    ASSERT_NE(layer->getTouchListener(), nullptr);
    EXPECT_EQ(layer->getTouchListener()->getType(), EventListener::Type::TOUCH_ALL_AT_ONCE);

    EventListener* last = layer->getTouchListener();
    last->retain();
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(last->isRegistered());
    last->release();
}

TEST_F(LayerTest, TheBoundListenerCallsTheSubclassOverride) {
    RefusingLayer* layer = RefusingLayer::create();
    layer->setTouchMode(Layer::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    auto* listener = static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->onTouchBegan(nullptr, nullptr));
}

TEST_F(LayerTest, KeyboardAndAccelerometerListenersExistOnlyWhileEnabled) {
    Layer* layer = Layer::create();
    // The keypad switch enables the keyboard listener, and the keyboard switch turns it off.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    ASSERT_NE(layer->getKeyboardListener(), nullptr);
    EXPECT_EQ(layer->getKeyboardListener()->getType(), EventListener::Type::KEYBOARD);
    layer->setKeyboardEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);

    layer->setAccelerometerEnabled(true);
    ASSERT_NE(layer->getAccelerationListener(), nullptr);
    EXPECT_EQ(layer->getAccelerationListener()->getType(), EventListener::Type::ACCELERATION);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
}

// Records what layers ask of the installed sensor.
class RecordingAccelerometer : public Accelerometer {
public:
    RecordingAccelerometer() { Accelerometer::install(this); }
    // Uninstalling on destruction leaves no sensor for the lines after the block.
    ~RecordingAccelerometer() override { Accelerometer::install(nullptr); }
    void setEnabled(bool enabled) override { calls.push_back(enabled ? "on" : "off"); }
    void setInterval(float seconds) override { calls.push_back(std::to_string(seconds)); }
    std::vector<std::string> calls;
};

TEST_F(LayerTest, TheAccelerometerRunsWhileEnabledAndTakesIntervalsOnlyWhenRunning) {
    Layer* layer = Layer::create();
    {
        RecordingAccelerometer sensor;
        layer->setAccelerometerInterval(0.25); // disabled
        layer->setAccelerometerEnabled(true);
        layer->setAccelerometerEnabled(true);  // no change, no call
        layer->setAccelerometerInterval(0.25); // enabled but not running
        layer->onEnter();
        layer->setAccelerometerInterval(0.5);
        layer->onExit();
        layer->setAccelerometerEnabled(false);
        // Only three calls reach the sensor: the first enable, the interval set while running
        // (between onEnter and onExit), and the final disable. The repeated enable, the earlier
        // intervals, and onEnter and onExit themselves add none.
        EXPECT_EQ(sensor.calls, (std::vector<std::string>{"on", std::to_string(0.5f), "off"}));
    }
    // Without a sensor layers still listen; nothing else happens.
    layer->setAccelerometerEnabled(true);
    EXPECT_NE(layer->getAccelerationListener(), nullptr);
    layer->setAccelerometerEnabled(false);
}

TEST_F(LayerTest, AColourLayerHoldsItsCornersColoursAndBlend) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");
    EXPECT_EQ(layer->getContentSize(), Size(960, 540));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    EXPECT_EQ(layer->getColor(), Color3B(255, 0, 0));
    // The opacity comes from the colour's alpha of 128, which the corners hold as 128 / 255 ≈
    // 0.50196.
    EXPECT_EQ(layer->getOpacity(), 128);
    // The window-size content is set twice; the corners must survive the
    // second, unchanged, size.
    const Vec2 corners[4] = {{0, 0}, {960, 0}, {0, 540}, {960, 540}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layer->getCornerPositions()[i], corners[i]) << i;
        expectColor(layer->getCornerColors()[i], Color4F(1, 0, 0, 0.5019608f), "red");
    }

    // Resizing moves the far corner, and colour and opacity changes reach the corner colours.
    layer->setContentSize(Size(100, 50));
    EXPECT_EQ(layer->getCornerPositions()[3], Vec2(100, 50));
    layer->setColor(Color3B(0, 255, 0));
    layer->setOpacity(255);
    expectColor(layer->getCornerColors()[2], Color4F(0, 1, 0, 1), "green");

    // With no colour given, the layer is transparent black at window size; with a size given, the
    // corners follow that size.
    LayerColor* clear = LayerColor::create();
    EXPECT_EQ(clear->getContentSize(), Size(960, 540));
    expectColor(clear->getCornerColors()[0], Color4F(0, 0, 0, 0), "clear");
    LayerColor* sized = LayerColor::create(Color4B(0, 0, 255, 255), 30, 20);
    EXPECT_EQ(sized->getContentSize(), Size(30, 20));
    EXPECT_EQ(sized->getCornerPositions()[1], Vec2(30, 0));
}

TEST_F(LayerTest, DrawingQueuesOneCommandAndTransformsTheCorners) {
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), 100, 50);
    layer->setPositionZ(2);
    Renderer* renderer = director()->getRenderer();
    Mat4 modelView;
    Mat4::createTranslation(10, 20, 0, &modelView);

    layer->draw(renderer, modelView, 0);
    // One command is queued in queue 0, and render then runs it.
    EXPECT_EQ(renderer->getRenderQueue(0)->size(), 1u);
    // The translation (10, 20) moves each corner, and the layer's z of 2 becomes their z.
    const Vec3 expected[4] = {{10, 20, 2}, {110, 20, 2}, {10, 70, 2}, {110, 70, 2}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layer->getWorldCorners()[i], expected[i]) << i;
    renderer->render();
}

TEST_F(LayerTest, GradientCornersShadeAlongTheVector) {
    struct Case {
        Vec2 vector;
        bool compressed;
        float t[4]; // start colour's share at (0, 0), (w, 0), (0, h), (w, h)
    };
    // The start colour is white and the end colour black, so each red and blue value is the start
    // colour's share. The start colour sits at the tail of the vector: (0, -1) puts it along the
    // top edge and (1, 0) along the left. Without compression, the shares for (1, 0) stop at about
    // 0.854 and 0.146 instead of reaching 1 and 0.
    const Case cases[] = {
        {{0, -1}, true, {0, 0, 1, 1}},
        {{1, 0}, true, {1, 0, 1, 0}},
        {{2, 1}, true, {1, 1.0f / 3, 2.0f / 3, 0}},
        {{1, 1}, false, {1, 0.5f, 0.5f, 0}},
        {{1, 0}, false, {0.8535534f, 0.1464466f, 0.8535534f, 0.1464466f}},
        {{0, 0}, true, {1, 1, 1, 1}}, // no direction: solid start colour
    };
    for (const Case& c : cases) {
        LayerGradient* layer =
            LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255), c.vector);
        ASSERT_NE(layer, nullptr);
        layer->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            const Color4F& corner = layer->getCornerColors()[i];
            EXPECT_NEAR(corner.r, c.t[i], 1e-5) << c.vector.x << "," << c.vector.y << " corner " << i;
            EXPECT_NEAR(corner.b, c.t[i], 1e-5) << c.vector.x << "," << c.vector.y << " corner " << i;
            EXPECT_FLOAT_EQ(corner.a, 1.0f);
        }
    }
}

TEST_F(LayerTest, GradientEndsTakeTheirOpacitiesAndTheLayers) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 128), Color4B(0, 0, 255, 255));
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = -1>");
    // The layer's opacity stays 255, while the start colour's alpha of 128 is kept as a separate
    // start opacity.
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 128);
    // The default vector (0, -1) puts the start colour on the top corners and the end colour on
    // the bottom ones.
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    expectColor(layer->getCornerColors()[2], Color4F(1, 0, 0, 0.5019608f), "top");
    expectColor(layer->getCornerColors()[0], Color4F(0, 0, 1, 1), "bottom");

    layer->setOpacity(51);
    // A layer opacity of 51 scales each corner's alpha by 51 / 255 = 0.2.
    expectColor(layer->getCornerColors()[0], Color4F(0, 0, 1, 0.2f), "faded bottom");
    layer->setEndColor(Color3B(0, 255, 0));
    layer->setVector(Vec2(0, 1));
    // Turning the vector to (0, 1) moves the start colour to the bottom, where its alpha is 0.2
    // times its own 0.50196.
    expectColor(layer->getCornerColors()[0], Color4F(1, 0, 0, 0.2f * 0.5019608f), "turned bottom");
    expectColor(layer->getCornerColors()[3], Color4F(0, 1, 0, 0.2f), "turned top");

    LayerGradient* plain = LayerGradient::create();
    // With no colours given, the gradient's corners are opaque black.
    expectColor(plain->getCornerColors()[1], Color4F(0, 0, 0, 1), "default");
}

} // namespace
} // namespace ember
