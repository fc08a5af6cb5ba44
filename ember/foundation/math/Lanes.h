#pragma once

#include <cstdint>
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

// A comparison's answer per lane: all ones where it holds, else zeros.
using LaneMask = int32_t __attribute__((vector_size(16)));

// x and y in the first two lanes, zeros in the others: work on a pair
// with four-lane operations, which leave the zeros as they are or make
// answers that nobody reads.
inline Lanes loadPair(const float* from) {
    // As one 64-bit word, so the compiler makes it one load.
    using Words = uint64_t __attribute__((vector_size(16)));
    uint64_t bits;
    std::memcpy(&bits, from, sizeof(bits));
    return reinterpret_cast<Lanes>(Words{bits, 0});
}

// The four lanes all set to one lane.
template <int lane> inline Lanes broadcastLane(const Lanes& lanes) {
    return __builtin_shufflevector(lanes, lanes, lane, lane, lane, lane);
}

// fabs on each lane: the sign bit cleared.
inline Lanes absLanes(const Lanes& lanes) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(lanes) & 0x7fffffff);
}

// Whether a comparison held in the first two lanes.
inline bool bothOfPair(const LaneMask& mask) {
    uint64_t bits;
    std::memcpy(&bits, &mask, sizeof(bits));
    return bits == ~uint64_t{0};
}

} // namespace ember
