#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Standard base64 with "=" padding, on one line.
std::string encodeBase64(const std::vector<uint8_t>& bytes);

// Decodes base64, skipping XML white space; padding may be left out. False for any
// other character, misplaced padding or a dangling 6-bit group.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& bytes);

} // namespace host
