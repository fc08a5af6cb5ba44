/*
 * Makes fsync fail on demand: failSyncsUnder stores a prefix, an error and a folders-only flag in
 * file-level state, and the exported fsync checks that state through faultApplies before passing
 * the call on to the next fsync in lookup order.
 */
#include "tests/support/SyncFaults.h"

#include "tests/support/OpenFilePaths.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace testing {
namespace {

std::string faultPrefix;
int faultError = 0;
bool faultFoldersOnly = false;

bool faultApplies(int fd) {
    // An error of zero means no fault, so clearSyncFaults, or an error of 0, turns the wrapper
    // into a pass-through.
    if (faultError == 0 || !isOpenUnder(fd, faultPrefix)) return false;
    struct stat info {};
    return !faultFoldersOnly || (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode));
}

} // namespace

void failSyncsUnder(const std::string& prefix, int error, bool foldersOnly) {
    faultPrefix = resolvedPath(prefix);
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
    // Looked up once, on the first call; when no next definition is found, calls report success.
    static Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (host::testing::faultApplies(fd)) {
        errno = host::testing::faultError;
        return -1;
    }
    return real ? real(fd) : 0;
}
