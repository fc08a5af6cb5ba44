/*
 * Writes one seed file whole, making its folder a single level deep when missing.
 */
#include "fuzz/SeedFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace fuzzseed {

bool writeSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size) {
    mkdir(folder.c_str(), 0755);
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // Closing can still fail while flushing buffered bytes, so both the write and the close must
    // succeed.
    return std::fclose(file) == 0 && written;
}

} // namespace fuzzseed
