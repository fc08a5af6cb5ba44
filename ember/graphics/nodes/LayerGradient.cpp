/*
 * Turns a colour layer into a linear gradient by recomputing its four corner colours. updateColor
 * first lets the base fill them flat. It then projects each corner onto the normalised direction
 * and mixes start and end by the resulting share. Every setter stores its value and calls
 * updateColor, so the corners always follow the fields.
 */
#include "ember/graphics/nodes/LayerGradient.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace ember {

namespace {

constexpr float kSqrt2 = 1.4142135f;
constexpr float kTwoSqrt2 = 2.828427f;

} // namespace

LayerGradient* LayerGradient::create() {
    return initAndAutorelease(new (std::nothrow) LayerGradient(), &LayerGradient::init);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    return initAndAutorelease(new (std::nothrow) LayerGradient(),
                              [&](LayerGradient* layer) { return layer->initWithColor(start, end, vector); });
}

LayerGradient::LayerGradient() = default;

bool LayerGradient::init() {
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // These are stored before LayerColor::initWithColor, whose virtual updateColor call lands in
    // this class's updateColor and reads them.
    endColor_ = Color3B(end.r, end.g, end.b);
    endOpacity_ = end.a;
    startOpacity_ = start.a;
    alongVector_ = vector;
    compressedInterpolation_ = true;
    // The start alpha lives in startOpacity; the node itself stays opaque.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerGradient | Tag = %d>", tag_);
    return text;
}

// Each setter recomputes the corners at once; the start colour goes through setColor, whose
// cascade reaches updateColor too.
void LayerGradient::setEndColor(const Color3B& color) {
    endColor_ = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    startOpacity_ = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    endOpacity_ = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    alongVector_ = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    compressedInterpolation_ = compressed;
    updateColor();
}

void LayerGradient::updateColor() {
    // The flat fill stays when the vector is zero: every corner gets the node's displayed colour
    // and opacity, with neither startOpacity nor the end colour.
    LayerColor::updateColor();

    const float length = alongVector_.length();
    if (length == 0.0f) return;
    Vec2 u(alongVector_.x / length, alongVector_.y / length);
    if (compressedInterpolation_) {
        // For a unit vector |x| + |y| lies between 1 and 1.414, so a diagonal is left as it is,
        // while downwards (0, -1) becomes (0, -1.414) and the shares reach 0 and 1. Uncompressed,
        // they stop at 0.146 and 0.854.
        const float stretch = kSqrt2 / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }

    // Displayed opacity scales both ends: at 255 with startOpacity 128 the start alpha is 0.502.
    const float opacity = displayedOpacity_ / 255.0f;
    const Color4F start(displayedColor_.r / 255.0f, displayedColor_.g / 255.0f, displayedColor_.b / 255.0f,
                        opacity * startOpacity_ / 255.0f);
    const Color4F end(endColor_.r / 255.0f, endColor_.g / 255.0f, endColor_.b / 255.0f,
                      opacity * endOpacity_ / 255.0f);
    // Share of the start colour at each corner, in corner order.
    const float shares[4] = {
        (kSqrt2 + u.x + u.y) / kTwoSqrt2,
        (kSqrt2 - u.x + u.y) / kTwoSqrt2,
        (kSqrt2 + u.x - u.y) / kTwoSqrt2,
        (kSqrt2 - u.x - u.y) / kTwoSqrt2,
    };
    for (int i = 0; i < 4; ++i) {
        const float t = shares[i];
        // A share of 1 gives the start colour and 0 the end colour; the shares of corners 0 and 3,
        // and of corners 1 and 2, sum to 1.
        cornerColors_[i] = Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t,
                                   end.b + (start.b - end.b) * t, end.a + (start.a - end.a) * t);
    }
}

} // namespace ember
