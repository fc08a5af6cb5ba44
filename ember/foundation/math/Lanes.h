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

// Two floats (x and y) in the low half of one register, each lane again as
// the scalar code would compute it; comparisons give a mask of all ones or
// all zeros per lane.
using LanePair = float __attribute__((vector_size(8)));
using LanePairMask = int32_t __attribute__((vector_size(8)));

inline LanePair loadLanePair(const float* from) {
    LanePair lanes;
    std::memcpy(&lanes, from, sizeof(lanes));
    return lanes;
}

// The four lanes all set to one lane of a pair.
template <int lane> inline Lanes broadcastLane(const LanePair& pair) {
    return __builtin_shufflevector(pair, pair, lane, lane, lane, lane);
}

// fabs on each lane: the sign bit cleared.
inline LanePair absLanes(const LanePair& lanes) {
    return reinterpret_cast<LanePair>(reinterpret_cast<LanePairMask>(lanes) & 0x7fffffff);
}

// Whether a comparison held in both lanes.
inline bool bothLanes(const LanePairMask& mask) {
    uint64_t bits;
    std::memcpy(&bits, &mask, sizeof(bits));
    return bits == ~uint64_t{0};
}

} // namespace ember
