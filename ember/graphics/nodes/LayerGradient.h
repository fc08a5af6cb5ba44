#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/LayerColor.h"

#include <cstdint>
#include <string>

namespace ember {

// A colour layer shading from a start colour (the node's displayed colour,
// with startOpacity) to an end colour along a direction. The displayed
// opacity scales both ends.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black, downwards.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    // Downwards: the start colour along the top edge.
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);
    using LayerColor::initWithColor;

    // "<LayerGradient | Tag = %d>" with the tag.
    std::string getDescription() const override;

    // The start colour is the node's colour.
    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return realColor_; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return endColor_; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return startOpacity_; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return endOpacity_; }
    // From start to end, in node space; need not be unit length. A zero
    // vector leaves the layer one solid colour.
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return alongVector_; }
    // When set, the gradient is stretched so that the corners reach the full
    // start and end colours whatever the direction.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return compressedInterpolation_; }

protected:
    LayerGradient();

    void updateColor() override;

    Color3B startColor_; // kept for callers; the colour in use is the node's
    Color3B endColor_;
    uint8_t startOpacity_ = 255;
    uint8_t endOpacity_ = 255;
    Vec2 alongVector_{0.0f, -1.0f};
    bool compressedInterpolation_ = true;
};

} // namespace ember
