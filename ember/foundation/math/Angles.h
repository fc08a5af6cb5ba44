#pragma once

namespace ember {

// Degrees to radians and back, in float: the engine takes angles in degrees.
inline constexpr float kRadiansPerDegree = 0.017453292f;
inline constexpr float kDegreesPerRadian = 57.29578f;

} // namespace ember
