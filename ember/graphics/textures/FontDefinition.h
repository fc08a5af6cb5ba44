#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Geometry.h"

#include <cstdint>
#include <string>

namespace ember {

enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontShadow {
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;
};

struct FontStroke {
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B::BLACK;
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;
};

// System-font text as labels hand it to Texture2D::initWithString and the
// platform's text drawing renders it. Sizes are in points.
struct FontDefinition {
    std::string fontName;
    int32_t fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    // Zero means unbounded.
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    uint8_t fontAlpha = 255;
    FontShadow shadow;
    FontStroke stroke;
};

} // namespace ember
