#pragma once

#include <cstddef>
#include <string>

namespace host {

// `line` fit for a message on a terminal: control characters and bytes that are not
// UTF-8 written as \xNN (a tab as \t), cut after maxCharacters characters with "...".
std::string printableLine(const std::string& line, size_t maxCharacters = 80);

// A path from the command line or the environment, as messages show it.
std::string printablePath(const std::string& path);

} // namespace host
