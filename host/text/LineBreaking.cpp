/*
 * Decides where a wrapped line may end, judging each gap by the characters on either side of it.
 * It uses sorted tables of closing and opening punctuation and code point ranges for ideographs
 * and word letters. mayBreakBetween tests its rules in a fixed order, so a later rule applies only
 * when no earlier one has decided.
 */
#include "host/text/LineBreaking.h"

#include <algorithm>
#include <iterator>

namespace host {
namespace {

// Sorted, so they can be searched by halves.
constexpr char32_t kClosing[] = {
    U'!',      U'%',      U')',      U',',      U'.',      U':',      U';',      U'?',      U']',
    U'}',      U'\u2019', U'\u201D', U'\u2026', U'\u3001', U'\u3002', U'\u3005', U'\u3009', U'\u300B',
    U'\u300D', U'\u300F', U'\u3011', U'\u3015', U'\u3017', U'\u30FC', U'\uFF01', U'\uFF09', U'\uFF0C',
    U'\uFF0E', U'\uFF1A', U'\uFF1B', U'\uFF1F', U'\uFF3D', U'\uFF5D',
};
// Also sorted: an entry added out of order would make binary_search miss characters.
constexpr char32_t kOpening[] = {
    U'(',      U'[',      U'{',      U'\u2018', U'\u201C', U'\u3008', U'\u300A', U'\u300C',
    U'\u300E', U'\u3010', U'\u3014', U'\u3016', U'\uFF08', U'\uFF3B', U'\uFF5B',
};

bool contains(const char32_t* first, const char32_t* last, char32_t c) {
    return std::binary_search(first, last, c);
}

bool isClosing(char32_t c) {
    return contains(std::begin(kClosing), std::end(kClosing), c);
}
bool isOpening(char32_t c) {
    return contains(std::begin(kOpening), std::end(kOpening), c);
}

// Latin letters plus U+00C0 to U+1FFF except × and ÷. Used only to allow a break after a hyphen
// inside a word.
bool isWordCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7);
}

} // namespace

bool isBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

bool isIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || // radicals, CJK punctuation, kana, unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) || // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) || // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) || // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

bool mayBreakBetween(char32_t before, char32_t after) {
    if (isBreakingSpace(after)) return false;
    if (isBreakingSpace(before)) return true;
    // This must come before the ideograph test. "，" lies in the full-width range, so without it
    // "你，" could break before the comma.
    if (isClosing(after) || isOpening(before)) return false;
    if (isIdeographic(before) || isIdeographic(after)) return true;
    return before == U'-' && isWordCharacter(after);
}

} // namespace host
