/*
 * Adapts the platform's text renderer and motion sensor to the engine's TextDrawing and
 * Accelerometer interfaces. installServices registers two function-local adapter objects whose
 * methods forward to Device's static functions. The text functions turn a FontDefinition and an
 * alignment code into a host TextStyle and call the shared TextRenderer. The accelerometer
 * functions go through one AccelerometerDispatcher, which subscribes to the MotionManager, rotates
 * each sample into the interface's axes and posts it as an EventAcceleration through the
 * director's event dispatcher.
 */
#include "ember/platform/ios/Device.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/events/EventAcceleration.h"
#include "ember/graphics/events/Accelerometer.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/textures/TextDrawing.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "host/motion/MotionManager.h"
#include "host/text/TextRenderer.h"

namespace ember {
namespace {

// Reads the low nibble only: 0x32 gives Right, while 1 (kAlignLeft), 0 and any unlisted value give
// Left.
host::TextAlignH horizontalAlignment(uint32_t align) {
    switch (align & 0xF) {
    case 2:
        return host::TextAlignH::Right;
    case 3:
        return host::TextAlignH::Center;
    default:
        return host::TextAlignH::Left;
    }
}

// Reads bits 4 to 7 only: 0x32 gives Center, while 0x10 (kAlignTop), 0 and any unlisted value give
// Top.
host::TextAlignV verticalAlignment(uint32_t align) {
    switch ((align >> 4) & 0xF) {
    case 2:
        return host::TextAlignV::Bottom;
    case 3:
        return host::TextAlignV::Center;
    default:
        return host::TextAlignV::Top;
    }
}

host::TextColor colorOf(const Color3B& color, uint8_t alpha) {
    return {color.r, color.g, color.b, alpha};
}

// Turns the sensor's readings into acceleration events. One per process,
// alive from its first use.
class AccelerometerDispatcher {
public:
    // A function-local static, so it is built on the first call, and the address the sensor
    // callback captures stays valid from then on.
    static AccelerometerDispatcher& shared() {
        static AccelerometerDispatcher dispatcher;
        return dispatcher;
    }

    void setEnabled(bool enabled) {
        host::MotionManager& motion = host::MotionManager::shared();
        if (enabled) {
            motion.startAccelerometerUpdates([this](const host::MotionSample& sample) { deliver(sample); });
        } else {
            motion.stopAccelerometerUpdates();
        }
    }

    void setInterval(float seconds) { host::MotionManager::shared().setAccelerometerUpdateInterval(seconds); }

private:
    // Sets the 0.02 s default once, on first use, so a later setInterval overrides it whichever
    // setter is called first.
    AccelerometerDispatcher() { host::MotionManager::shared().setAccelerometerUpdateInterval(0.02); }

    // Keeps the last sample in acceleration_, so the event is built from the corrected values; the
    // timestamp is copied unchanged.
    void deliver(const host::MotionSample& sample) {
        acceleration_.x = sample.x;
        acceleration_.y = sample.y;
        acceleration_.z = sample.z;
        acceleration_.timestamp = sample.timestamp;
        // The sensor reads in portrait axes; the game's x and y follow the
        // interface. Other orientations are left as read.
        const double x = acceleration_.x;
        // Both readings are copied first because each case writes x and y from the other's old
        // value. For example, LandscapeRight turns x 0.5, y -1 into x 1, y 0.5; z is never
        // changed.
        const double y = acceleration_.y;
        switch (host::MotionManager::shared().statusBarOrientation()) {
        case host::MotionManager::PortraitUpsideDown:
            acceleration_.x = -y, acceleration_.y = -x;
            break;
        case host::MotionManager::LandscapeRight:
            acceleration_.x = -y, acceleration_.y = x;
            break;
        case host::MotionManager::LandscapeLeft:
            acceleration_.x = y, acceleration_.y = -x;
            break;
        default:
            break;
        }
        // Without an event dispatcher the sample is dropped, though acceleration_ already holds
        // it.
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        if (!events) return;
        // The event lives on the stack and is passed by address, so it exists only for the
        // dispatchEvent call.
        EventAcceleration event(acceleration_);
        events->dispatchEvent(&event);
    }

    Acceleration acceleration_;
};

// Because the codes agree, an align value from a TextDrawing caller reaches the nibble decoders
// unchanged.
static_assert(Device::kAlignLeft == TextDrawing::kAlignLeft &&
                  Device::kAlignRight == TextDrawing::kAlignRight &&
                  Device::kAlignHCenter == TextDrawing::kAlignHCenter &&
                  Device::kAlignTop == TextDrawing::kAlignTop &&
                  Device::kAlignBottom == TextDrawing::kAlignBottom &&
                  Device::kAlignVCenter == TextDrawing::kAlignVCenter,
              "the engine's alignment codes are the device's");

// The device's services as the layers below see them.
class DeviceAccelerometer : public Accelerometer {
public:
    void setEnabled(bool enabled) override { Device::setAccelerometerEnabled(enabled); }
    void setInterval(float seconds) override { Device::setAccelerometerInterval(seconds); }
};

class DeviceTextDrawing : public TextDrawing {
public:
    Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, uint32_t align,
                               int& width, int& height, bool& hasPremultipliedAlpha) override {
        return Device::getTextureDataForText(text, textDefinition, align, width, height,
                                             hasPremultipliedAlpha);
    }
    Size measureText(const char* text, const FontDefinition& font, const Size& maxSize) override {
        return Device::measureText(text, font, maxSize);
    }
};

} // namespace

// Function-local statics keep the installed pointers valid for the rest of the process; calling
// again reinstalls the same two objects.
void Device::installServices() {
    static DeviceAccelerometer accelerometer;
    static DeviceTextDrawing textDrawing;
    Accelerometer::install(&accelerometer);
    TextDrawing::install(&textDrawing);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, uint32_t align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    Data result;
    // A null text returns an empty Data and leaves width, height and hasPremultipliedAlpha
    // untouched.
    if (!text) return result;

    host::TextStyle style;
    style.fontName = textDefinition.fontName;
    style.fontSize = static_cast<float>(textDefinition.fontSize);
    style.fill = colorOf(textDefinition.fontFillColor, textDefinition.fontAlpha);
    style.strokeEnabled = textDefinition.stroke.strokeEnabled;
    style.stroke = colorOf(textDefinition.stroke.strokeColor, textDefinition.stroke.strokeAlpha);
    style.strokeSize = textDefinition.stroke.strokeSize;
    style.boxWidth = textDefinition.dimensions.width;
    style.boxHeight = textDefinition.dimensions.height;
    style.alignH = horizontalAlignment(align);
    style.alignV = verticalAlignment(align);

    host::TextImage image;
    // Any status other than Ok returns the empty result with the outputs untouched; Empty is
    // treated as a normal outcome and not logged, while every other failure is logged with the
    // font's name and size.
    const host::TextStatus status = host::TextRenderer::shared().draw(text, style, &image);
    if (status != host::TextStatus::Ok) {
        if (status != host::TextStatus::Empty) {
            ember::log("Device: text in \"%s\" at %d not drawn: %s", textDefinition.fontName.c_str(),
                       textDefinition.fontSize, host::describe(status));
        }
        return result;
    }
    width = image.width();
    height = image.height();
    // The size is read before release(), and result then holds the released bytes with that
    // length.
    const auto size = static_cast<ssize_t>(image.size());
    result.adoptBytes(image.release(), size);
    // Set only on this success path, and always to true.
    hasPremultipliedAlpha = true;
    return result;
}

Size Device::measureText(const char* text, const FontDefinition& font, const Size& maxSize) {
    // Both start at zero, so a measurement that writes nothing yields Size(0, 0).
    float width = 0.0f;
    float height = 0.0f;
    host::TextRenderer::shared().measure(text, font.fontName, static_cast<float>(font.fontSize),
                                         maxSize.width, maxSize.height, &width, &height);
    return Size(width, height);
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    // The first call of either setter builds the dispatcher, which sets the 0.02 s default before
    // the requested change applies.
    AccelerometerDispatcher::shared().setEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    AccelerometerDispatcher::shared().setInterval(interval);
}

} // namespace ember
