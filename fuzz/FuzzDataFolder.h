#pragma once

#include "host/app/ProcessState.h"
#include "host/files/DataFolders.h"

#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <unistd.h>

// A data folder of the fuzzer's own, in memory (/dev/shm) where it can be:
// every run writes and syncs files. Removed at exit.
namespace fuzzdata {

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

inline std::string& root() {
    static std::string path;
    return path;
}

inline void removeRoot() {
    if (!root().empty()) ::nftw(root().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes the folder and points host::DataFolders at it; false on failure.
inline bool setUp() {
    std::string pattern =
        std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/morvane-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    root() = pattern;
    std::atexit(removeRoot);
    return host::DataFolders::setUp(root());
}

// A new process on the same data folder: the process state reset, the data
// folder chosen again as a start chooses it.
inline void restart() {
    host::ProcessState::resetAll();
    if (!host::DataFolders::setUp(root())) std::abort();
}

// Empties a folder (files only), so moved-aside stores and the like never pile up.
inline void emptyFolder(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
}

inline bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace fuzzdata
