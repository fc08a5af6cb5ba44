#include "host/files/DataFolders.h"

#include "host/app/ProcessState.h"
#include "host/text/PrintableLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

std::string& dataRoot() {
    static std::string root;
    return root;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string absoluteFrom(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return "";
    std::string absolute = std::string(cwd) + "/" + path;
    std::free(cwd);
    return absolute;
}

std::string chooseRoot(const std::string& option) {
    if (!option.empty()) return absoluteFrom(option);
    // XDG ignores a relative XDG_DATA_HOME.
    std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg + "/morvane";
    std::string home = environment("HOME");
    if (!home.empty() && home.front() == '/') return home + "/.local/share/morvane";
    return "";
}

std::string below(const char* relative) {
    const std::string& root = dataRoot();
    return root.empty() ? "" : root + relative;
}

const char kLockFileName[] = "/.lock";

// The lock on the root's lock file, open for as long as it is held; -1 when
// the root is not held.
int& heldLock() {
    static int fd = -1;
    return fd;
}

void releaseLock() {
    int& fd = heldLock();
    // Closing the last descriptor of the open file drops the lock.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void forgetRoot() {
    releaseLock();
    dataRoot().clear();
}

enum class LockResult { Held, InUse, Unlockable };

// flock rather than fcntl locks: those belong to the process, so they would
// not keep a second set-up in this process out, and closing any descriptor
// of the file would drop them. CLOEXEC keeps them from programs started
// later, which would otherwise hold the folder after this one ended.
LockResult lockRoot(const std::string& root, int& fd, int& error) {
    const std::string path = root + kLockFileName;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A read-only folder may still hold the file: a descriptor for reading can lock too.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return LockResult::Unlockable;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return LockResult::Held;
    error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? LockResult::InUse : LockResult::Unlockable;
}

} // namespace

bool makeFolders(const std::string& absoluteFolder) {
    if (absoluteFolder.empty() || absoluteFolder.front() != '/') return false;
    size_t next = 1;
    for (;;) {
        size_t slash = absoluteFolder.find('/', next);
        std::string prefix = absoluteFolder.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        next = slash + 1;
    }
    if (isFolder(absoluteFolder)) return true;
    errno = ENOTDIR;
    return false;
}

namespace {

DataFolders::Claim setUpRoot(const std::string& dataDirOption, bool hold, std::string* chosen) {
    std::string root = chooseRoot(dataDirOption);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty()) {
        std::fprintf(stderr, "morvane: no data folder: give --data-dir, or set XDG_DATA_HOME or HOME\n");
        return DataFolders::Claim::Failed;
    }
    if (chosen) *chosen = root;
    // Held already: a second set-up of the same root by this process keeps it.
    const bool keepsLock = heldLock() >= 0 && root == dataRoot();
    int lock = -1;
    int error = 0;
    if (hold && !keepsLock) {
        // Made first, as the lock lives in it; a folder that was not there
        // cannot have been held.
        if (!makeFolders(root)) {
            error = errno;
            std::fprintf(stderr, "morvane: cannot create the data folder %s: %s\n",
                         printablePath(root).c_str(), std::strerror(error));
            return DataFolders::Claim::Failed;
        }
        switch (lockRoot(root, lock, error)) {
        case LockResult::Held:
            break;
        case LockResult::InUse:
            return DataFolders::Claim::InUse;
        case LockResult::Unlockable:
            std::fprintf(
                stderr,
                "morvane: cannot lock the data folder %s (%s); another copy of the game started on it "
                "would not be noticed\n",
                printablePath(root).c_str(), std::strerror(error));
            break;
        }
    }
    for (const char* sub : {"/Documents", "/Library/Caches", "/Library/Preferences"}) {
        std::string folder = root + sub;
        if (!makeFolders(folder)) {
            std::fprintf(stderr, "morvane: cannot create the data folder %s: %s\n",
                         printablePath(folder).c_str(), std::strerror(errno));
            if (lock >= 0) ::close(lock);
            return DataFolders::Claim::Failed;
        }
    }
    ProcessState::add("host.DataFolders", forgetRoot);
    if (!keepsLock) {
        releaseLock();
        heldLock() = lock;
    }
    dataRoot() = root;
    return DataFolders::Claim::Ready;
}

} // namespace

bool DataFolders::setUp(const std::string& dataDirOption) {
    return setUpRoot(dataDirOption, false, nullptr) == Claim::Ready;
}

DataFolders::Claim DataFolders::setUpHeld(const std::string& dataDirOption, std::string* root) {
    return setUpRoot(dataDirOption, true, root);
}

bool DataFolders::isHeld() {
    return heldLock() >= 0;
}

const std::string& DataFolders::root() {
    return dataRoot();
}

std::string DataFolders::documents() {
    return below("/Documents");
}

std::string DataFolders::caches() {
    return below("/Library/Caches");
}

std::string DataFolders::preferences() {
    return below("/Library/Preferences");
}

} // namespace host
