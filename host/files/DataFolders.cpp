#include "host/files/DataFolders.h"

#include "host/app/ProcessState.h"
#include "host/files/FileIO.h"
#include "host/text/PrintableLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

// What this process has open of the data: the root, and the locks that hold
// it and the further folders the data is really written in.
struct Holds {
    int root = -1;     // open while set up: for reading, or only as a path
    int rootLock = -1; // the root's lock, when this process holds it
    std::vector<int> otherLocks;
    bool claimed = false;    // set up by setUpHeld, which holds what it can
    bool impossible = false; // something claimed could not be locked
};

Holds& holds() {
    static Holds theHolds;
    return theHolds;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Closing the last descriptor of a locked folder drops its lock.
void releaseHolds() {
    Holds& h = holds();
    closeIfOpen(h.root);
    closeIfOpen(h.rootLock);
    for (int& fd : h.otherLocks)
        closeIfOpen(fd);
    h = Holds();
}

void forgetRoot() {
    releaseHolds();
    dataRoot().clear();
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isLockOf(int lock, const struct stat& info) {
    struct stat locked {};
    return lock >= 0 && ::fstat(lock, &locked) == 0 && sameFile(info, locked);
}

// Whether `info` is a folder this process holds, however it was spelled.
bool isHeldFolder(const struct stat& info) {
    const Holds& h = holds();
    if (isLockOf(h.rootLock, info)) return true;
    for (int lock : h.otherLocks) {
        if (isLockOf(lock, info)) return true;
    }
    return false;
}

enum class HoldResult { Held, AlreadyHeld, InUse, Impossible };

// The lock is on the folder itself, so no name in it can be removed, replaced
// or linked elsewhere to lose or redirect it, and every spelling of the folder
// (a symbolic link to it, "root/.") is one inode and one lock. It takes an
// open file of its own, for reading, which a read-only file system allows.
// flock rather than fcntl locks: those belong to the process, so they would
// not keep a second set-up in this process out, and closing any descriptor of
// the folder would drop them. CLOEXEC keeps the lock from programs started
// later, which would otherwise hold the folder after this one ended.
HoldResult lockFolder(int folder, int& lock, int& error) {
    lock = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) {
        error = errno;
        return HoldResult::Impossible;
    }
    struct stat info {};
    if (::fstat(lock, &info) == 0 && isHeldFolder(info)) {
        // A second open file of it would conflict with the held one.
        closeIfOpen(lock);
        return HoldResult::AlreadyHeld;
    }
    int locked;
    do {
        locked = ::flock(lock, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return HoldResult::Held;
    error = errno;
    closeIfOpen(lock);
    return error == EWOULDBLOCK ? HoldResult::InUse : HoldResult::Impossible;
}

void sayCannotLock(const std::string& folder, int error) {
    std::fprintf(stderr,
                 "morvane: cannot lock the data folder %s (%s); another copy of the game started on it "
                 "would not be noticed\n",
                 printablePath(folder).c_str(), std::strerror(error));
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

void sayCannotCreate(const std::string& folder) {
    std::fprintf(stderr, "morvane: cannot create the data folder %s: %s\n", printablePath(folder).c_str(),
                 std::strerror(errno));
}

DataFolders::Claim setUpRoot(const std::string& dataDirOption, bool hold, std::string* chosen) {
    std::string root = chooseRoot(dataDirOption);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty()) {
        std::fprintf(stderr, "morvane: no data folder: give --data-dir, or set XDG_DATA_HOME or HOME\n");
        return DataFolders::Claim::Failed;
    }
    if (chosen) *chosen = root;
    // Made first, as the lock is on it; a folder that was not there cannot
    // have been held.
    if (!makeFolders(root)) {
        sayCannotCreate(root);
        return DataFolders::Claim::Failed;
    }
    int fd = openFolderAt(AT_FDCWD, root);
    if (fd < 0) {
        sayCannotCreate(root);
        return DataFolders::Claim::Failed;
    }
    int lock = -1;
    bool keepsHold = false;
    bool impossible = false;
    if (hold) {
        int error = 0;
        switch (lockFolder(fd, lock, error)) {
        case HoldResult::Held:
            break;
        case HoldResult::AlreadyHeld:
            keepsHold = true;
            break;
        case HoldResult::InUse:
            ::close(fd);
            return DataFolders::Claim::InUse;
        case HoldResult::Impossible:
            impossible = true;
            sayCannotLock(root, error);
            break;
        }
    } else {
        struct stat info {};
        keepsHold = ::fstat(fd, &info) == 0 && isLockOf(holds().rootLock, info);
    }
    for (const char* sub : {"/Documents", "/Library/Caches", "/Library/Preferences"}) {
        if (!makeFolders(root + sub)) {
            sayCannotCreate(root + sub);
            closeIfOpen(lock);
            ::close(fd);
            return DataFolders::Claim::Failed;
        }
    }
    ProcessState::add("host.DataFolders", forgetRoot);
    Holds& h = holds();
    if (keepsHold) {
        // The folder held already stays open as it was.
        ::close(fd);
        h.claimed = h.claimed || hold;
    } else {
        releaseHolds();
        h.root = fd;
        h.rootLock = lock;
        h.claimed = hold;
    }
    h.impossible = impossible;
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

DataFolders::Claim DataFolders::holdAlso(int folder, const std::string& name) {
    Holds& h = holds();
    if (!h.claimed) return Claim::Ready;
    int lock = -1;
    int error = 0;
    switch (lockFolder(folder, lock, error)) {
    case HoldResult::Held:
        h.otherLocks.push_back(lock);
        return Claim::Ready;
    case HoldResult::AlreadyHeld:
        return Claim::Ready;
    case HoldResult::InUse:
        return Claim::InUse;
    case HoldResult::Impossible:
        break;
    }
    sayCannotLock(name, error);
    h.impossible = true;
    return Claim::Ready;
}

bool DataFolders::isHeld() {
    return holds().rootLock >= 0;
}

bool DataFolders::holdFailed() {
    return holds().impossible;
}

int DataFolders::rootDescriptor() {
    return holds().root;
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
