#include "ember/platform/ios/Device.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/events/EventAcceleration.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerAcceleration.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "host/app/ProcessState.h"
#include "host/motion/MotionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ember {
namespace {

FontDefinition definition(const char* font, int size) {
    FontDefinition d;
    d.fontName = font;
    d.fontSize = size;
    return d;
}

struct Drawn {
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;
};

Drawn draw(const char* text, const FontDefinition& d, uint32_t align) {
    Drawn drawn;
    drawn.data =
        Device::getTextureDataForText(text, d, align, drawn.width, drawn.height, drawn.premultiplied);
    return drawn;
}

// Columns and rows holding any coverage.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink inkOf(const Drawn& drawn) {
    Ink ink;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            if (drawn.data.getBytes()[(static_cast<size_t>(y) * drawn.width + x) * 4 + 3] == 0) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

TEST(DeviceTextTest, DrawsTheDefinitionsTextAtTheMeasuredSize) {
    FontDefinition d = definition("宋体", 20);
    d.fontFillColor = Color3B(255, 255, 255);
    const Drawn drawn = draw("非常温馨的小提示", d, Device::kAlignLeft | Device::kAlignTop);
    const Size measured = Device::measureText("非常温馨的小提示", d, Size());
    ASSERT_FALSE(drawn.data.isNull());
    EXPECT_TRUE(drawn.premultiplied);
    EXPECT_EQ(drawn.width, measured.width);
    EXPECT_EQ(drawn.height, measured.height);
    EXPECT_EQ(drawn.width, 160);
    EXPECT_EQ(drawn.data.getSize(), static_cast<ssize_t>(drawn.width) * drawn.height * 4);
    const Ink ink = inkOf(drawn);
    EXPECT_LE(ink.left, 3);
    EXPECT_GE(ink.right, 155);
}

TEST(DeviceTextTest, AlignmentCodesPlaceTheText) {
    // A 100-point box with short right-aligned text: a 100-pixel bitmap with
    // the text at its right edge; a taller box centres it vertically.
    FontDefinition d = definition("Arial", 20);
    const Size text = Device::measureText("Hi", d, Size());
    d.dimensions = Size(100, 60);
    struct Case {
        uint32_t align;
        float inkCentreX;
        float lineTop;
    };
    const float spare = 60 - text.height;
    const Case cases[] = {
        {Device::kAlignLeft | Device::kAlignTop, text.width / 2, 0},
        {Device::kAlignRight | Device::kAlignTop, 100 - text.width / 2, 0},
        {Device::kAlignHCenter | Device::kAlignVCenter, 50, std::trunc(spare / 2)},
        {Device::kAlignRight | Device::kAlignBottom, 100 - text.width / 2, spare},
        {0x00, text.width / 2, 0}, // unknown codes: left and top
    };
    for (const Case& c : cases) {
        const Drawn drawn = draw("Hi", d, c.align);
        ASSERT_EQ(drawn.width, 100) << std::hex << c.align;
        ASSERT_EQ(drawn.height, 60) << std::hex << c.align;
        const Ink ink = inkOf(drawn);
        EXPECT_NEAR((ink.left + ink.right) / 2.0, c.inkCentreX, 3) << std::hex << c.align;
        EXPECT_GE(ink.top, c.lineTop) << std::hex << c.align;
        EXPECT_LT(ink.bottom, c.lineTop + text.height) << std::hex << c.align;
    }
}

TEST(DeviceTextTest, StrokeAndWrapping) {
    FontDefinition d = definition("Verdana-Bold", 20);
    const Drawn plain = draw("Key", d, 0x11);
    d.stroke.strokeEnabled = true;
    d.stroke.strokeSize = 1.5f;
    const Drawn stroked = draw("Key", d, 0x11);
    EXPECT_EQ(stroked.width, plain.width + 4);
    EXPECT_EQ(stroked.height, plain.height + 4);

    // The hint label's width: Chinese wraps between ideographs.
    FontDefinition hint = definition("宋体", 20);
    hint.dimensions = Size(300, 0);
    const Drawn wrapped = draw("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸", hint, 0x11);
    EXPECT_EQ(wrapped.width, 300);
    EXPECT_EQ(wrapped.height, Device::measureText("一\n二", hint, Size()).height);
}

TEST(DeviceTextTest, NothingToDrawGivesEmptyDataAndKeepsTheOutputs) {
    struct Case {
        const char* name;
        const char* text;
        FontDefinition definition;
    };
    FontDefinition absurd = definition("", 20);
    absurd.dimensions = Size(1e9f, 20);
    const Case cases[] = {
        {"null", nullptr, definition("", 20)},
        {"empty", "", definition("", 20)},
        {"invalid UTF-8", "\xE6\x41", definition("", 20)},
        {"zero font size", "a", definition("", 0)},
        {"absurd box", "a", absurd},
    };
    for (const Case& c : cases) {
        const Drawn drawn = draw(c.text, c.definition, 0x11);
        EXPECT_TRUE(drawn.data.isNull()) << c.name;
        EXPECT_EQ(drawn.width, -1) << c.name;
        EXPECT_FALSE(drawn.premultiplied) << c.name;
    }
    EXPECT_EQ(Device::measureText(nullptr, definition("", 20), Size()).width, 0);
    // Unknown names measure as the system font.
    EXPECT_EQ(Device::measureText("Hello", definition("fonts/NoSuch.ttf", 20), Size()).width,
              Device::measureText("Hello", definition("", 20), Size()).width);
}

class DeviceAccelerometerTest : public ::testing::Test {
protected:
    void TearDown() override { host::ProcessState::resetAll(); }
};

TEST_F(DeviceAccelerometerTest, SamplesArriveAsEventsCorrectedForTheOrientation) {
    std::vector<host::MotionSample> received;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* a, Event*) {
        received.push_back({a->x, a->y, a->z, a->timestamp});
    });
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    events->setEnabled(true); // a GL view would enable it
    events->addEventListenerWithFixedPriority(listener, 1);

    host::MotionManager& motion = host::MotionManager::shared();
    EXPECT_FALSE(motion.injectSample({0.1, 0.2, -1.0, 5.0})); // off until enabled
    Device::setAccelerometerEnabled(true);
    EXPECT_DOUBLE_EQ(motion.accelerometerUpdateInterval(), 0.02);

    struct Case {
        int orientation;
        double x, y;
    };
    const Case cases[] = {
        {host::MotionManager::Portrait, 0.1, 0.2},
        {host::MotionManager::PortraitUpsideDown, -0.2, -0.1},
        {host::MotionManager::LandscapeRight, -0.2, 0.1},
        {host::MotionManager::LandscapeLeft, 0.2, -0.1},
        {7, 0.1, 0.2},
    };
    for (const Case& c : cases) {
        received.clear();
        motion.setStatusBarOrientation(c.orientation);
        ASSERT_TRUE(motion.injectSample({0.1, 0.2, -1.0, 5.0}));
        ASSERT_EQ(received.size(), 1u) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].z, -1.0) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].timestamp, 5.0) << c.orientation;
    }

    Device::setAccelerometerInterval(0.5f);
    EXPECT_DOUBLE_EQ(motion.accelerometerUpdateInterval(), 0.5);
    Device::setAccelerometerEnabled(false);
    received.clear();
    EXPECT_FALSE(motion.injectSample({0.1, 0.2, -1.0, 6.0}));
    EXPECT_TRUE(received.empty());
}

} // namespace
} // namespace ember
