#include "host/files/FileIO.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

void closeQuietly(int fd) {
    // Retrying close on EINTR is wrong on Linux: the descriptor is already gone.
    ::close(fd);
}

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The rename is only durable once the folder entry itself reaches the disk. 0 or
// the errno value. `base` may be open without read rights (O_PATH): the folder
// is opened again here to sync it.
int syncFolder(int base, const std::string& folder) {
    int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL) error = errno; // some file systems cannot sync folders
    closeQuietly(fd);
    return error;
}

const char kTemporaryMark[] = ".tmp.";

// Opens a fresh temporary file beside `path`; the permissions follow the umask.
int openTemporaryBeside(int folder, const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + kTemporaryMark + std::to_string(::getpid()) + "." + std::to_string(counter++);
        int fd = ::openat(folder, tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Whole decimal number without sign or leading zero, as getpid writes it.
bool isProcessNumber(const std::string& text, pid_t& pid) {
    if (text.empty() || text.size() > 9 || text[0] == '0') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    pid = static_cast<pid_t>(std::atol(text.c_str()));
    return true;
}

bool isDigits(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool processIsGone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The temporary files in `folder` (taken from `base`) of writes to `target`
// (any target when empty) whose process is gone.
int removeStaleTemporaries(int base, const std::string& folder, const std::string& target) {
    const int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        closeQuietly(fd);
        return 0;
    }
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // "<target>.tmp.<pid>.<n>" exactly: anything else is not ours to delete.
        size_t mark = target.size();
        if (target.empty()) {
            mark = name.rfind(kTemporaryMark);
            if (mark == std::string::npos || mark == 0) continue;
        } else if (name.compare(0, target.size(), target) != 0) {
            continue;
        }
        const size_t markLength = std::strlen(kTemporaryMark);
        if (name.compare(mark, markLength, kTemporaryMark) != 0) continue;
        const std::string rest = name.substr(mark + markLength);
        const size_t dot = rest.find('.');
        pid_t pid = 0;
        if (dot == std::string::npos || !isProcessNumber(rest.substr(0, dot), pid) ||
            !isDigits(rest.substr(dot + 1)) || !processIsGone(pid))
            continue;
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            ::unlinkat(fd, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool fail(int* error, int value) {
    if (error) *error = value;
    return false;
}

} // namespace

int openFolderAt(int base, const std::string& path) {
    int fd = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = ::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

bool readWholeFile(const std::string& path, std::string& bytes, int* error) {
    return readWholeFileAt(AT_FDCWD, path, bytes, error);
}

bool readWholeFileAt(int folder, const std::string& path, std::string& bytes, int* error) {
    bytes.clear();
    if (error) *error = 0;
    if (path.empty()) return fail(error, ENOENT);
    // Non-blocking so that a FIFO cannot stall the open; it is refused just below.
    int fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(error, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int why = S_ISREG(info.st_mode) ? errno : EINVAL;
        closeQuietly(fd);
        return fail(error, why);
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // The size is only a hint: the file may grow or shrink while it is read.
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int why = errno;
            closeQuietly(fd);
            bytes.clear();
            return fail(error, why);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    closeQuietly(fd);
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, WriteStatus* status) {
    return writeFileAtomicallyAt(AT_FDCWD, path, bytes, size, status);
}

bool writeFileAtomicallyAt(int folder, const std::string& path, const void* bytes, size_t size,
                           WriteStatus* status) {
    WriteStatus local;
    WriteStatus& result = status ? *status : local;
    result = WriteStatus{};
    if (path.empty() || path.back() == '/' || (bytes == nullptr && size > 0)) {
        result.error = EINVAL;
        return false;
    }
    std::string tempPath;
    int fd = openTemporaryBeside(folder, path, tempPath);
    if (fd < 0) {
        result.error = errno;
        return false;
    }

    bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    if (!ok) result.error = errno;
    // close can report a deferred write error (NFS, quotas).
    if (::close(fd) != 0 && ok) {
        result.error = errno;
        ok = false;
    }
    if (ok && ::renameat(folder, tempPath.c_str(), folder, path.c_str()) != 0) {
        result.error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlinkat(folder, tempPath.c_str(), 0);
        return false;
    }
    // The new content is in place whatever the folder sync says; only its
    // durability is in doubt, and the caller is told so.
    result.error = syncFolder(folder, folderOf(path));
    result.folderNotSynced = result.error != 0;
    return true;
}

bool removeFileDurablyAt(int folder, const std::string& path, int* error) {
    if (error) *error = 0;
    if (path.empty() || path.back() == '/') return fail(error, EINVAL);
    if (::unlinkat(folder, path.c_str(), 0) != 0) {
        if (errno != ENOENT) return fail(error, errno);
        return true;
    }
    const int synced = syncFolder(folder, folderOf(path));
    return synced == 0 ? true : fail(error, synced);
}

int removeStaleTemporaryFilesAt(int folder, const std::string& path) {
    if (path.empty() || path.back() == '/') return 0;
    const size_t slash = path.rfind('/');
    return removeStaleTemporaries(folder, folderOf(path),
                                  (slash == std::string::npos ? path : path.substr(slash + 1)));
}

int removeStaleTemporaryFilesIn(const std::string& folder) {
    return folder.empty() ? 0 : removeStaleTemporaries(AT_FDCWD, folder, std::string());
}

} // namespace host
