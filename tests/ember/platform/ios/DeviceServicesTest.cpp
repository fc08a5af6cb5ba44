#include "ember/platform/ios/Device.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/Accelerometer.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "ember/graphics/textures/Texture2D.h"
#include "host/app/ProcessState.h"
#include "host/motion/MotionManager.h"
#include "tests/support/HeadlessGLContext.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

// The layers below the platform reach the device only through what it
// installs.
class DeviceServicesTest : public ::testing::Test {
protected:
    void SetUp() override { Device::installServices(); }
    void TearDown() override { host::ProcessState::resetAll(); }

    test::HeadlessGLContext context_;
};

TEST_F(DeviceServicesTest, TheAccelerometerRunsWhileEnabledAndTakesIntervalsOnlyWhenRunning) {
    host::MotionManager& motion = host::MotionManager::shared();
    // The device's own default, which it sets when it first starts the sensor.
    const double originalInterval = 0.02;
    motion.setAccelerometerUpdateInterval(originalInterval);
    Layer* layer = Layer::create();

    layer->setAccelerometerInterval(0.25);
    EXPECT_EQ(motion.accelerometerUpdateInterval(), originalInterval) << "disabled";
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(motion.isAccelerometerActive());
    layer->setAccelerometerInterval(0.25);
    EXPECT_EQ(motion.accelerometerUpdateInterval(), originalInterval) << "enabled but not running";

    layer->onEnter();
    layer->setAccelerometerInterval(0.25);
    EXPECT_DOUBLE_EQ(motion.accelerometerUpdateInterval(), 0.25) << "enabled and running";
    layer->onExit();

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(motion.isAccelerometerActive());
}

TEST_F(DeviceServicesTest, TextBecomesAPremultipliedTexture) {
    if (!context_.isCurrent()) GTEST_SKIP() << context_.error();
    gatherGPUInfo(Configuration::getInstance());
    GL::invalidateStateCache();
    auto* texture = new Texture2D();
    texture->autorelease();
    FontDefinition font;
    font.fontName = "Helvetica";
    font.fontSize = 16;
    ASSERT_TRUE(texture->initWithString("Morvane", font));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_GT(texture->getPixelsWide(), texture->getPixelsHigh());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    font.vertAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("Morvane", font));
}

} // namespace
} // namespace ember
