#pragma once

#include <cstring>

namespace ember {

// Four floats in one SIMD register (GCC's and Clang's vector extension: SSE
// on x86, NEON on ARM). Each lane is computed as the scalar code would, so
// a matrix column done four rows at a time gives the same floats.
using Lanes = float __attribute__((vector_size(16)));

inline Lanes loadLanes(const float* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof(lanes));
    return lanes;
}

inline void storeLanes(const Lanes& lanes, float* to) {
    std::memcpy(to, &lanes, sizeof(lanes));
}

} // namespace ember
