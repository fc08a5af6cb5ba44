/*
 * Replaces flock so that, while a fault is set, locks on descriptors open under a resolved path
 * prefix fail with the chosen errno. All other calls go to the next flock that dlsym finds.
 */
#include "tests/support/LockFaults.h"

#include "tests/support/OpenFilePaths.h"

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace host {
namespace testing {
namespace {

std::string lockFaultPrefix;
int lockFaultError = 0;

bool lockFaultApplies(int fd) {
    return lockFaultError != 0 && isOpenUnder(fd, lockFaultPrefix);
}

} // namespace

void failLocksUnder(const std::string& prefix, int error) {
    // The prefix is stored in resolved form so that isOpenUnder compares it against the same form
    // of path.
    lockFaultPrefix = resolvedPath(prefix);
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
