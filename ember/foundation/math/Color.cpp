#include "ember/foundation/math/Color.h"

namespace ember {

namespace {

// Truncates toward zero into an int32 and keeps the low byte. The float is
// range-checked first because converting a NaN or an out-of-range float to
// an integer is undefined; NaN gives 0 and the ends of the range saturate.
uint8_t channelToByte(float channel) {
    const float v = channel * 255.0f;
    int32_t i;
    if (!(v == v)) {
        i = 0;
    } else if (v >= 2147483648.0f) {
        i = INT32_MAX;
    } else if (v <= -2147483648.0f) {
        i = INT32_MIN;
    } else {
        i = static_cast<int32_t>(v);
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(i));
}

} // namespace

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)),
      a(channelToByte(color.a)) {}

} // namespace ember
