#pragma once

#include <string>

namespace host {

// The mediation service's application key: exactly 32 hexadecimal digits.
bool isAdApplicationKey(const std::string& key);

// A key as log lines show it: its length and last four characters, never the
// whole key.
std::string maskedForLog(const std::string& key);

} // namespace host
