#pragma once

#include "host/text/FontRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Center, Bottom };

// Straight (not premultiplied) colour and opacity.
struct TextColor {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
};

struct TextStyle {
    // A family, full or PostScript name, or a font file path whose bare name is
    // used; unknown names get the system font.
    std::string fontName;
    float fontSize = 0.0f; // pixels
    TextColor fill;
    bool strokeEnabled = false;
    TextColor stroke{0, 0, 0, 255};
    float strokeSize = 0.0f; // total outline width in pixels
    // The box the text is wrapped and aligned in, whole pixels; 0 (or less) is
    // unbounded on that axis, so the bitmap takes the text's own extent.
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
    TextAlignH alignH = TextAlignH::Left;
    TextAlignV alignV = TextAlignV::Top;
};

enum class TextStatus {
    Ok,
    Empty,       // nothing to draw: no text, or a bitmap without area
    InvalidText, // not UTF-8
    NoFont,      // neither the named face nor the system font is installed
    BadSize,     // font or stroke size beyond kMaxFontSize, or a font size not above 0
    TooLarge,    // a side of the bitmap would exceed kMaxTextBitmapSide
    OutOfMemory,
};

const char* describe(TextStatus status);

// The largest font size drawn, and the largest side of a text bitmap (the
// largest texture the GL accepts).
constexpr float kMaxFontSize = 4096.0f;
constexpr int kMaxTextBitmapSide = 16384;

// RGBA bytes, alpha premultiplied, rows from the top down with no padding.
// The block comes from malloc so it can be handed to owners that free it.
class TextImage {
public:
    TextImage() = default;
    ~TextImage();
    TextImage(TextImage&& other) noexcept;
    TextImage& operator=(TextImage&& other) noexcept;
    TextImage(const TextImage&) = delete;
    TextImage& operator=(const TextImage&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    size_t size() const { return static_cast<size_t>(width_) * height_ * 4; }
    const unsigned char* pixels() const { return pixels_; }
    // Hands the block over; the caller frees it with free().
    unsigned char* release();

private:
    friend class TextRenderer;
    void reset(unsigned char* pixels, int width, int height);

    unsigned char* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Where a text goes in its bitmap, in whole pixels from the top left.
struct TextBitmapGeometry {
    int width = 0;
    int height = 0;
    // Stroke margin on every side (the stroke's size rounded up), 0 unstroked.
    int margin = 0;
    // How far the first line starts below the margin: what a taller box leaves
    // over for bottom or centre alignment.
    int offsetY = 0;
};

// The bitmap for a text of the given extent: as large as the box where the box
// is larger, plus the stroke margin on every side. False when a side would
// exceed kMaxTextBitmapSide.
bool computeTextBitmapGeometry(int64_t textWidth, int64_t textHeight, float boxWidth, float boxHeight,
                               TextAlignV alignV, float strokeSize, TextBitmapGeometry* out);

// Draws and measures text with the project's fonts. Main thread only.
class TextRenderer {
public:
    static TextRenderer& shared();

    TextRenderer() = default;

    // The text's size in whole pixels (each side rounded up) when wrapped to
    // maxWidth and cut to the lines that fit maxHeight; a bound of 0 or less is
    // unbounded. An empty text measures 0 x 0.
    TextStatus measure(const char* utf8, const std::string& fontName, float fontSize, float maxWidth,
                       float maxHeight, float* width, float* height);
    // Empty image unless the status is Ok.
    TextStatus draw(const char* utf8, const TextStyle& style, TextImage* image);

    FontRegistry& fonts() { return fonts_; }

private:
    FontRegistry fonts_;
};

} // namespace host
