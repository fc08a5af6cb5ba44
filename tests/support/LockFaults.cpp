#include "tests/support/LockFaults.h"

#include <cerrno>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace host {
namespace testing {
namespace {

std::string lockFaultPrefix;
int lockFaultError = 0;

bool lockFaultApplies(int fd) {
    if (lockFaultError == 0) return false;
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0) return false;
    const std::string file(path, static_cast<size_t>(length));
    return file.compare(0, lockFaultPrefix.size(), lockFaultPrefix) == 0;
}

} // namespace

void failLocksUnder(const std::string& prefix, int error) {
    // /proc names the real path: resolve the prefix the same way.
    char resolved[PATH_MAX];
    lockFaultPrefix = ::realpath(prefix.c_str(), resolved) ? resolved : prefix;
    lockFaultError = error;
}

void clearLockFaults() {
    lockFaultPrefix.clear();
    lockFaultError = 0;
}

} // namespace testing
} // namespace host

extern "C" int flock(int fd, int operation) {
    using Flock = int (*)(int, int);
    static Flock real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (host::testing::lockFaultApplies(fd)) {
        errno = host::testing::lockFaultError;
        return -1;
    }
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, operation);
}
