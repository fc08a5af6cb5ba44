#pragma once

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace host {
namespace testing {

// `path` as /proc names open files, with every link resolved; as given when
// it cannot be resolved.
inline std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : path;
}

// Whether the file or folder open as `fd` lies under `prefix`, a path
// resolved as resolvedPath does.
inline bool isOpenUnder(int fd, const std::string& prefix) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 &&
           std::string(path, static_cast<size_t>(length)).compare(0, prefix.size(), prefix) == 0;
}

} // namespace testing
} // namespace host
