#pragma once

#include <cstddef>
#include <string>

namespace host {

// Strict UTF-8 decoding: overlong forms, surrogates, code points past
// U+10FFFF and truncated sequences all fail, so text drawing can refuse the
// whole string instead of guessing at it.
bool decodeUtf8(const char* text, size_t length, std::u32string* out);

} // namespace host
