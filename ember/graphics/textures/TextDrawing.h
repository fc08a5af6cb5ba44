#pragma once

#include "ember/foundation/base/Data.h"
#include "ember/foundation/math/Geometry.h"

#include <cstdint>

namespace ember {

struct FontDefinition;

// System-font text drawn into bitmaps and measured: the platform port
// installs it. With none installed, text textures fail and text measures zero.
class TextDrawing {
public:
    // Text alignment codes: the low nibble is horizontal, the next vertical.
    static constexpr uint32_t kAlignLeft = 0x1, kAlignRight = 0x2, kAlignHCenter = 0x3;
    static constexpr uint32_t kAlignTop = 0x10, kAlignBottom = 0x20, kAlignVCenter = 0x30;

    virtual ~TextDrawing() = default;

    // The text as an RGBA8888 bitmap, rows from the top down; width, height
    // and premultiplied are written only on success. Empty on failure.
    virtual Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, uint32_t align,
                                       int& width, int& height, bool& hasPremultipliedAlpha) = 0;
    // The text's size in whole pixels, wrapped to the maximum width.
    virtual Size measureText(const char* text, const FontDefinition& font, const Size& maxSize) = 0;

    // Not owned; null removes it, as a reset of the process state does.
    static void install(TextDrawing* drawing);
    static TextDrawing* installed();
};

} // namespace ember
