#include "host/files/FileIO.h"

#include <atomic>
#include <cerrno>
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

// The rename is only durable once the folder entry itself reaches the disk.
bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync folders
    closeQuietly(fd);
    return ok;
}

// Opens a fresh temporary file beside `path`; the permissions follow the umask.
int openTemporaryBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (path.empty()) return false;
    // Non-blocking so that a FIFO cannot stall the open; it is refused just below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeQuietly(fd);
        return false;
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
            closeQuietly(fd);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    closeQuietly(fd);
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
    if (path.empty() || path.back() == '/' || (bytes == nullptr && size > 0)) return false;
    std::string tempPath;
    int fd = openTemporaryBeside(path, tempPath);
    if (fd < 0) return false;

    bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    // close can report a deferred write error (NFS, quotas).
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    return syncFolder(folderOf(path));
}

} // namespace host
