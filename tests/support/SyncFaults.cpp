#include "tests/support/SyncFaults.h"

#include <cerrno>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace testing {
namespace {

std::string faultPrefix;
int faultError = 0;
bool faultFoldersOnly = false;

bool faultApplies(int fd) {
    if (faultError == 0) return false;
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0) return false;
    if (std::string(path, static_cast<size_t>(length)).compare(0, faultPrefix.size(), faultPrefix) != 0)
        return false;
    struct stat info {};
    return !faultFoldersOnly || (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode));
}

} // namespace

void failSyncsUnder(const std::string& prefix, int error, bool foldersOnly) {
    // /proc names the real path: resolve the prefix the same way.
    char resolved[PATH_MAX];
    faultPrefix = ::realpath(prefix.c_str(), resolved) ? resolved : prefix;
    faultError = error;
    faultFoldersOnly = foldersOnly;
}

void clearSyncFaults() {
    faultPrefix.clear();
    faultError = 0;
    faultFoldersOnly = false;
}

} // namespace testing
} // namespace host

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (host::testing::faultApplies(fd)) {
        errno = host::testing::faultError;
        return -1;
    }
    return real ? real(fd) : 0;
}
