#pragma once

#include "ember/foundation/base/Data.h"
#include "ember/foundation/math/Geometry.h"

#include <cstdint>

namespace ember {

struct FontDefinition;

// The phone's device services: system-font text drawn into bitmaps and
// measured, and the accelerometer.
class Device {
public:
    // Text alignment codes: the low nibble is horizontal, the next vertical.
    static constexpr uint32_t kAlignLeft = 0x1, kAlignRight = 0x2, kAlignHCenter = 0x3;
    static constexpr uint32_t kAlignTop = 0x10, kAlignBottom = 0x20, kAlignVCenter = 0x30;

    // The text drawn into an RGBA8888 bitmap, alpha premultiplied, rows from
    // the top down: as large as the definition's dimensions where they exceed
    // the text (0 = the text's own extent), plus the stroke size rounded up on
    // every side. Width, height and premultiplied are written only on success;
    // the result is empty for a null or empty text, malformed UTF-8, a font size
    // out of range or a bitmap past the largest texture. Sizes are pixels: the
    // caller has already scaled the definition.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, uint32_t align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    // The text's size in whole pixels (each side rounded up) in the
    // definition's font and size, wrapped to the maximum width; a maximum of 0
    // or less is unbounded. Zero when the text cannot be measured.
    static Size measureText(const char* text, const FontDefinition& font, const Size& maxSize);

    // Samples arrive as acceleration events through the director's event
    // dispatcher, on the main thread, corrected for the interface orientation.
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval); // seconds

    // Installs the accelerometer and text drawing above for the engine's
    // layers below the platform. The application does it when it is made and
    // when it runs.
    static void installServices();
};

} // namespace ember
