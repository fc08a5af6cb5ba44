#pragma once

#include <cstddef>
#include <string>

namespace fuzzseed {

// Writes bytes to folder/name, making folder (one level) when missing.
// False when the file cannot be written whole.
bool writeSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size);

template <typename Container>
bool writeSeed(const std::string& folder, const std::string& name, const Container& bytes) {
    return writeSeed(folder, name, bytes.data(), bytes.size());
}

} // namespace fuzzseed
