#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ember {

namespace StringUtils {

// printf-style formatting through a 102,400-byte block: longer results are cut
// to 102,399 characters. Empty when the block cannot be had or the format is
// null or fails.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Strict UTF-8 to UTF-16. An empty input empties the output. On malformed or
// truncated input returns false and leaves the output as it was; on success the
// output holds the units up to the first zero unit.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// Strict UTF-16 to UTF-8. A leading 0xFFFE marks input of the other byte order
// (swapped first); a leading byte-order mark is dropped. On unpaired surrogates
// returns false with the output emptied.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

// Unicode white space within the basic multilingual plane.
bool isUnicodeSpace(char16_t ch);

// CJK ideographs, kana, hangul and their punctuation and compatibility blocks.
bool isCJKUnicode(char16_t ch);

// Removes the run of Unicode spaces at the end, if any.
void trimUTF16Vector(std::vector<char16_t>& str);

// Index of the last unit that differs from `ch`, or -1 when none does.
ptrdiff_t getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t ch);

} // namespace StringUtils

} // namespace ember
