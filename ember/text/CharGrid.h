#pragma once

#include <cstdint>

namespace ember {

// Character-grid images (character maps, LabelAtlas) number their cells row
// by row from the code of the first cell. Both ways are summed unsigned, so
// any start an int holds wraps instead of overflowing; callers keep the low
// bits they use.
inline uint32_t charGridCode(int startChar, uint32_t cell) {
    return static_cast<uint32_t>(startChar) + cell;
}

inline uint32_t charGridCell(uint32_t code, int startChar) {
    return code - static_cast<uint32_t>(startChar);
}

} // namespace ember
