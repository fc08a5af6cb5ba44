#pragma once

namespace host {

// Space characters that end a word; a run of them hangs at the end of a
// wrapped line and does not count towards its width.
bool isBreakingSpace(char32_t c);

// Chinese, Japanese and Korean characters, between which lines may break
// without a space.
bool isIdeographic(char32_t c);

// Whether a wrapped line may end between these two characters: after a run
// of spaces, around ideographs (but never before closing punctuation such as
// "，" or "）", nor after opening punctuation such as "（"), and after a hyphen
// inside a word. Forced breaks ("\n") are handled by the caller.
bool mayBreakBetween(char32_t before, char32_t after);

} // namespace host
