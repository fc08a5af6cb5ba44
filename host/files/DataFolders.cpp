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

// The root, open for as long as this process holds it; -1 when it does not.
int& heldFolder() {
    static int fd = -1;
    return fd;
}

// Whether the current root was set up to be held and could not be.
bool& holdWasImpossible() {
    static bool impossible = false;
    return impossible;
}

void releaseHold() {
    int& fd = heldFolder();
    // Closing the last descriptor of the open folder drops the lock.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void forgetRoot() {
    releaseHold();
    holdWasImpossible() = false;
    dataRoot().clear();
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `info` is the folder this process holds, however it was spelled.
bool isHeldFolder(const struct stat& info) {
    struct stat held {};
    return heldFolder() >= 0 && ::fstat(heldFolder(), &held) == 0 && sameFile(info, held);
}

enum class HoldResult { Held, AlreadyHeld, InUse, Impossible };

// The lock is on the folder itself, so no name in it can be removed, replaced
// or linked elsewhere to lose or redirect it, and every spelling of the folder
// (a symbolic link to it, "root/.") is one inode and one lock. A folder opens
// for reading even on a read-only file system. flock rather than fcntl locks:
// those belong to the process, so they would not keep a second set-up in this
// process out, and closing any descriptor of the folder would drop them.
// CLOEXEC keeps the lock from programs started later, which would otherwise
// hold the folder after this one ended.
HoldResult holdFolder(const std::string& root, int& fd, int& error) {
    fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return HoldResult::Impossible;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && isHeldFolder(info)) {
        // A second open file of it would conflict with the held one.
        ::close(fd);
        fd = -1;
        return HoldResult::AlreadyHeld;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return HoldResult::Held;
    error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? HoldResult::InUse : HoldResult::Impossible;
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
    int lock = -1;
    bool keepsHold = false;
    bool impossible = false;
    if (hold) {
        // Made first, as the lock is on it; a folder that was not there
        // cannot have been held.
        if (!makeFolders(root)) {
            std::fprintf(stderr, "morvane: cannot create the data folder %s: %s\n",
                         printablePath(root).c_str(), std::strerror(errno));
            return DataFolders::Claim::Failed;
        }
        int error = 0;
        switch (holdFolder(root, lock, error)) {
        case HoldResult::Held:
            break;
        case HoldResult::AlreadyHeld:
            keepsHold = true;
            break;
        case HoldResult::InUse:
            return DataFolders::Claim::InUse;
        case HoldResult::Impossible:
            impossible = true;
            std::fprintf(
                stderr,
                "morvane: cannot lock the data folder %s (%s); another copy of the game started on it "
                "would not be noticed\n",
                printablePath(root).c_str(), std::strerror(error));
            break;
        }
    } else {
        struct stat info {};
        keepsHold = ::stat(root.c_str(), &info) == 0 && isHeldFolder(info);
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
    if (!keepsHold) {
        releaseHold();
        heldFolder() = lock;
    }
    holdWasImpossible() = impossible;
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
    return heldFolder() >= 0;
}

bool DataFolders::holdFailed() {
    return holdWasImpossible();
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
