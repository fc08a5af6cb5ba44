#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ember {

// A length worked out in double from parts of finite size (seconds, delay
// units), as a float: past the largest float it is the longest one, where
// float arithmetic would overflow to infinity, which a duration takes as the
// shortest. NaN and infinity pass through.
inline float capAtLongest(double length) {
    if (!std::isfinite(length)) return static_cast<float>(length);
    return static_cast<float>(
        std::clamp(length, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace ember
