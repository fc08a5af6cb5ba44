#pragma once

#include <cstddef>
#include <string>

namespace host {

// Reads a regular file to its end (never trusting a size read up front). False for a
// missing file, a folder or a read error; `bytes` is then empty.
bool readWholeFile(const std::string& path, std::string& bytes);

// Temporary file in the same folder, write, fsync, rename over the target, fsync the
// folder. Returns the real result; on failure the old file is untouched and no
// temporary file is left behind.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size);

} // namespace host
