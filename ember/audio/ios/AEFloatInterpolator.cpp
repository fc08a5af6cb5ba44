#include "ember/audio/ios/AEFloatInterpolator.h"

#include <algorithm>
#include <cmath>

void AEFloatInterpolator::init(int type, float startVal, float endVal) {
    interpolationType_ = type;
    start_ = startVal;
    end_ = endVal;
}

float AEFloatInterpolator::interpolate(float t) const {
    if (!(t < 1.0f)) return end_;
    const float delta = end_ - start_;
    switch (interpolationType_) {
    case AEInterpolationTypeLinear:
        return start_ + delta * t;
    case AEInterpolationTypeSmooth:
        return start_ + delta * t * t * (3.0f - 2.0f * t);
    case AEInterpolationTypeExponential:
        if (end_ > start_) {
            if (t == 0.0f) return start_;
            // The curve's -0.001 offset dips below the start for t under about
            // 0.0034: a fade up from silence would ask for a negative gain,
            // which OpenAL refuses (the gain then stays where it was).
            return std::max(start_, start_ + delta * (std::exp2(10.0f * (t - 1.0f)) - 0.001f));
        }
        return start_ + delta * (1.0f - std::exp2(-10.0f * t));
    default:
        return 0.0f;
    }
}
