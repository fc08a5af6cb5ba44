/*
 * Implements the platform-neutral half of the resource file layer: the process-wide instance and
 * its hold count, the name-to-path lookup, bounded whole-file and zip-entry reads, and folder
 * creation and removal. A lookup runs the requested name through the lookup dictionary, then tries
 * each search path with each resolution folder. The platform subclass decides whether a candidate
 * exists, through isFileExistInternal and getFullPathForDirectoryAndFilename, and the first hit is
 * cached under the requested name. Every setter that changes how names resolve, except the two add
 * methods, empties that cache. The public read methods resolve the name first, then hand the full
 * path to readWholeFile, which refuses anything but a regular file.
 */
#include "ember/foundation/files/FileUtils.h"

#include "ember/foundation/base/Data.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/utils/ZipUtils.h"
#include "host/app/ProcessState.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ember {

// Set by getInstance and cleared by destroyInstance; a held instance can outlive the pointer being
// cleared, see releaseInstance.
FileUtils* FileUtils::sharedFileUtils_ = nullptr;

namespace {

// Lives outside any instance, so the flag keeps its value across destroyInstance and a fresh
// getInstance.
bool notifyMissingFile = true;

// Leaves "" as it is, so an empty search path or resolution folder adds nothing to a joined path:
// "" stays "", while "gfx" becomes "gfx/".
void ensureTrailingSlash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
}

// stat follows symbolic links, so a link to a regular file passes; a missing path or a failed stat
// counts as not a file.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads the open entry in steps, growing the block only as bytes arrive: the
// size in the archive is only a claim, and a tiny archive can claim gigabytes.
// Null on a read error, a claim past the inflation limit, or an entry that
// holds fewer bytes than it claims (minizip checks no CRC then).
unsigned char* readCurrentEntry(unzFile archive, uLong expected, size_t* count) {
    *count = 0;
    // Refused before any allocation, so an oversized claim never reaches malloc.
    if (expected > ZipUtils::MAX_INFLATED_SIZE) return nullptr;
    // At most 64 KiB is allocated before any bytes arrive; a smaller claim is allocated exactly,
    // and a zero claim gets one byte so malloc has something to return.
    constexpr size_t kFirstStep = size_t(64) << 10;
    size_t capacity = expected < kFirstStep ? (expected > 0 ? expected : 1) : kFirstStep;
    auto* block = static_cast<unsigned char*>(std::malloc(capacity));
    size_t total = 0;
    // Example: a claim of 200 KiB starts at 64 KiB, grows to 128 KiB, then to 200 KiB (capped at
    // the claim), and stops when total reaches 200 KiB. A zero claim skips the loop and returns
    // the one-byte block with count 0.
    while (block && total < expected) {
        if (total == capacity) {
            capacity = capacity * 2 < expected ? capacity * 2 : expected;
            auto* grown = static_cast<unsigned char*>(std::realloc(block, capacity));
            if (!grown) break;
            block = grown;
        }
        // Asks for at most the room left, so an entry that inflates to more than it claims still
        // writes no further than the claimed size.
        const int got = unzReadCurrentFile(archive, block + total, static_cast<unsigned>(capacity - total));
        // Zero is the end of the entry and a negative value an error; either ends the loop, and
        // the size check below decides the outcome.
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    // A short entry, a failed realloc or a read error all land here; realloc leaves the old block
    // in place when it fails, so that block is freed too.
    if (!block || total != expected) {
        std::free(block);
        return nullptr;
    }
    *count = total;
    return block;
}

// std::remove deletes a file, a link or an empty folder alike, so one nftw callback serves every
// kind of entry.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (std::remove(path) != 0) {
        ember::log("Fail to remove: %s ", path);
        return 1; // stops the walk
    }
    return 0;
}

// A path that names the file-system root ("/", "//", "/tmp/..", or "./" with
// the root as working folder) would wipe everything the process may delete.
// A path that cannot be resolved is treated the same: nothing is removed.
bool mayBeFileSystemRoot(const std::string& path) {
    // realpath resolves ".", "..", repeated slashes and links, so every spelling of the root comes
    // out as "/".
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return true;
    const bool root = std::strcmp(resolved, "/") == 0;
    std::free(resolved);
    return root;
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// The shared pointer is cleared first, so a later getInstance builds a fresh instance even when
// the old one must live on for its holders.
void FileUtils::destroyInstance() {
    // Drops the ProcessState entry that getInstance added under the same key.
    host::ProcessState::remove("ember.FileUtils");
    FileUtils* files = sharedFileUtils_;
    sharedFileUtils_ = nullptr;
    // A reader on another thread may be inside it right now.
    if (files && files->holds_ > 0) return;
    delete files;
}

// Goes through getInstance, so it may create the instance. A hold only counts; it does not stop
// destroyInstance from clearing the shared pointer.
FileUtils* FileUtils::holdInstance() {
    FileUtils* files = getInstance();
    if (files) ++files->holds_;
    return files;
}

// Example: hold, then destroyInstance (pointer cleared, object kept, holds_ 1), then release:
// holds_ drops to 0 and the object, no longer shared, is deleted. Without destroyInstance in
// between, the object stays shared and survives the release.
void FileUtils::releaseInstance(FileUtils* held) {
    if (!held || --held->holds_ > 0) return;
    // Let go by destroyInstance while held: no one else has it now.
    if (held != sharedFileUtils_) delete held;
}

// Gives a lookup before any configuration one candidate: the resource root with no resolution
// folder.
bool FileUtils::init() {
    searchPaths_.push_back(resourceRoot_);
    resolutionDirs_.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    resolvedPathCache_.clear();
}

// Only the first character of mode is checked, so "rb", "rt" and "r+" all pass; the bytes come
// through read(2) unchanged whichever is given.
unsigned char* FileUtils::readWholeFile(const std::string& fullPath, const char* mode, bool terminate,
                                        size_t* size) {
    *size = 0;
    if (fullPath.empty() || !mode || mode[0] != 'r') return nullptr;
    // Non-blocking so that opening a FIFO cannot stall; it is refused below.
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Clears O_NONBLOCK now that the file is known to be regular; if F_GETFL fails the flag is
    // left as it was.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // The size from stat is a hint only: the file may change while it is read.
    // One spare byte lets the end of file show without growing the block.
    const size_t extra = terminate ? 1 : 0;
    // Growth stops once capacity passes half of SSIZE_MAX, so doubling cannot overflow size_t.
    constexpr size_t kLargest = static_cast<size_t>(SSIZE_MAX) / 2;
    // Example: a 10-byte file gets capacity 11; the first read fills 10, the next returns 0 with
    // room to spare, so no realloc happens. An empty file, or one whose size is too large for the
    // hint, starts at 4096 and grows by doubling.
    size_t capacity = info.st_size > 0 && static_cast<size_t>(info.st_size) < kLargest
                          ? static_cast<size_t>(info.st_size) + 1
                          : 4096;
    // The extra byte lies outside capacity, so reads never fill it and block[used] stays in bounds
    // for the terminator.
    auto* block = static_cast<unsigned char*>(std::malloc(capacity + extra));
    size_t used = 0;
    while (block) {
        if (used == capacity) {
            if (capacity > kLargest) {
                std::free(block);
                block = nullptr;
                break;
            }
            capacity *= 2;
            auto* grown = static_cast<unsigned char*>(std::realloc(block, capacity + extra));
            if (!grown) {
                std::free(block);
                block = nullptr;
                break;
            }
            block = grown;
        }
        const ssize_t got = ::read(fd, block + used, capacity - used);
        if (got < 0) {
            // An interrupted read is retried; any other error discards everything read so far.
            if (errno == EINTR) continue;
            std::free(block);
            block = nullptr;
            break;
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (!block) return nullptr;
    // An empty file still returns a block with size 0, unlike the null returned when the read
    // fails.
    if (terminate) block[used] = 0;
    *size = used;
    return block;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data data;
    if (filename.empty()) return data;
    size_t size = 0;
    unsigned char* bytes = readWholeFile(fullPathForFilename(filename), "rb", false, &size);
    // An empty file yields a non-null block of size 0; it is freed here and the Data stays empty.
    if (bytes && size > 0) {
        data.adoptBytes(bytes, static_cast<ssize_t>(size));
    } else {
        std::free(bytes);
    }
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    if (filename.empty()) return std::string();
    size_t size = 0;
    unsigned char* bytes = readWholeFile(fullPathForFilename(filename), "rt", true, &size);
    if (!bytes) return std::string();
    // The text ends at the first zero byte, as a C string would.
    std::string text(reinterpret_cast<const char*>(bytes),
                     ::strnlen(reinterpret_cast<const char*>(bytes), size));
    std::free(bytes);
    return text;
}

// size may be null; the count is then not reported, and the caller still owns the block and must
// free it.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    if (size) *size = 0;
    if (filename.empty()) return nullptr;
    size_t count = 0;
    unsigned char* bytes = readWholeFile(fullPathForFilename(filename), mode, false, &count);
    if (bytes && size) *size = static_cast<ssize_t>(count);
    return bytes;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) *size = 0;
    // minizip opens with fopen, which would wait forever on a FIFO.
    if (zipFilePath.empty() || !isRegularFile(zipFilePath)) return nullptr;
    // unzOpen gives null for a file that is not a zip archive, which ends the call quietly.
    unzFile archive = unzOpen(zipFilePath.c_str());
    if (!archive) return nullptr;

    unsigned char* bytes = nullptr;
    size_t count = 0;
    unz_file_info info{};
    // Each step runs only if the one before succeeded; a missing entry or an unreadable header
    // leaves bytes null and the entry unopened.
    if (unzLocateFile(archive, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(archive) == UNZ_OK) {
        // uncompressed_size comes from the archive's header and is the claim readCurrentEntry
        // checks the inflated bytes against.
        bytes = readCurrentEntry(archive, info.uncompressed_size, &count);
        // Closing checks the CRC once the whole entry was read: damaged bytes
        // are not data.
        if (unzCloseCurrentFile(archive) != UNZ_OK) {
            std::free(bytes);
            bytes = nullptr;
            count = 0;
        }
    }
    // Reached on every path that opened the archive, including a failed entry lookup.
    unzClose(archive);
    if (bytes && size) *size = static_cast<ssize_t>(count);
    return bytes;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return filename;

    // Checked before the dictionary, so a cached name skips both mapping and search.
    auto cached = resolvedPathCache_.find(filename);
    if (cached != resolvedPathCache_.end()) return cached->second;

    const std::string mapped = getMappedFilename(filename);
    // Example: with search paths ["/a/", "/b/"] and resolution folders ["hd/", ""], "img/x.png" is
    // looked for in /a/img/hd/, /a/img/, /b/img/hd/ and /b/img/, in that order.
    for (const std::string& searchPath : searchPaths_) {
        for (const std::string& resolution : resolutionDirs_) {
            std::string fullPath = getPathForFilename(mapped, resolution, searchPath);
            if (!fullPath.empty()) {
                // Keyed by the requested name, so the mapping is skipped next time.
                resolvedPathCache_[filename] = fullPath;
                return fullPath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
    // Splits at the last slash; a name with none is all file and no folder.
    const size_t slash = filename.rfind('/');
    std::string folder;
    std::string file = filename;
    if (slash != std::string::npos) {
        folder = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + folder + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) {
    std::string path = directory;
    ensureTrailingSlash(path);
    path += filename;
    // Existence is left to the subclass, so a relative candidate can be answered from resources
    // rather than the working folder.
    return isFileExistInternal(path) ? path : std::string();
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) {
    if (isAbsolutePath(filename)) return filename;
    std::string path = fullPathForFilename(filename);
    // A result equal to the request is not a path resolved from it, so it counts as a miss.
    return path == filename ? std::string() : path;
}

std::string FileUtils::getMappedFilename(const std::string& filename) const {
    // Only an exact key matches; no folder or extension is stripped before the lookup.
    auto found = lookupDictionary_.find(filename);
    return found == lookupDictionary_.end() ? filename : found->second.asString();
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    const ValueMap dict = getValueMapFromFile(fullPath);
    auto metadata = dict.find("metadata");
    // Every check returns without touching the current dictionary, so unexpected content leaves
    // the old mapping and cache in place.
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& info = metadata->second.asValueMap();
    auto version = info.find("version");
    // Only version 1 is accepted; any other number, or none, ends the load.
    if (version == info.end() || version->second.asInt() != 1) return;
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were found under the old mapping, so they are dropped before the new one takes
    // effect.
    resolvedPathCache_.clear();
    lookupDictionary_ = filenameLookupDict;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    const size_t slash = relativeFile.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    // No search runs: the result is a plain join and may name a file that does not exist. With no
    // slash in relativeFile it is just the mapped name.
    return folder + getMappedFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    // A copy: the caller may hand back our own array.
    const std::vector<std::string> orders = searchResolutionsOrder;
    resolvedPathCache_.clear();
    resolutionDirs_.clear();
    bool hasEmpty = false;
    // Each element is copied so it can take its trailing slash without changing the input.
    for (std::string order : orders) {
        if (order.empty()) hasEmpty = true;
        ensureTrailingSlash(order);
        resolutionDirs_.push_back(order);
    }
    // Keeps the folder-less candidate last, so a name with no resolution-specific file still
    // resolves.
    if (!hasEmpty) resolutionDirs_.push_back("");
}

// No duplicate check: adding "hd/" twice makes it tried twice.
void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string dir = order;
    ensureTrailingSlash(dir);
    if (front) {
        resolutionDirs_.insert(resolutionDirs_.begin(), dir);
    } else {
        resolutionDirs_.push_back(dir);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return resolutionDirs_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    // Copied before clearing, since searchPaths may be the vector getSearchPaths returned, which
    // the clear would empty.
    const std::vector<std::string> paths = searchPaths;
    resolvedPathCache_.clear();
    searchPaths_.clear();
    bool hasRoot = false;
    for (const std::string& text : paths) {
        std::string path = isAbsolutePath(text) ? text : resourceRoot_ + text;
        ensureTrailingSlash(path);
        // Compared after the slash is added; with an empty resource root, an empty entry counts as
        // the root.
        if (path == resourceRoot_) hasRoot = true;
        searchPaths_.push_back(path);
    }
    if (!hasRoot) searchPaths_.push_back(resourceRoot_);
}

void FileUtils::addSearchPath(const std::string& searchpath, bool front) {
    std::string path = isAbsolutePath(searchpath) ? searchpath : resourceRoot_ + searchpath;
    ensureTrailingSlash(path);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), path);
    } else {
        searchPaths_.push_back(path);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return searchPaths_;
}

// Kept as given, with no slash added; the subclass's getWritablePath returns it whenever it is not
// empty.
void FileUtils::setWritablePath(const std::string& writablePath) {
    writableFolder_ = writablePath;
}

void FileUtils::setNotifyMissingFile(bool notify) {
    notifyMissingFile = notify;
}

bool FileUtils::isNotifyMissingFile() const {
    return notifyMissingFile;
}

// The base reads and writes no property-list format; these four answer empty or false unless a
// subclass overrides them.
ValueMap FileUtils::getValueMapFromFile(const std::string&) {
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, int) {
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&) {
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) {
    return ValueVector();
}

bool FileUtils::isFileExist(const std::string& filename) {
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    // A relative name exists only if it resolves to something other than itself, see
    // searchFullPathForFilename.
    return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info {};
    return !dirPath.empty() && ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) {
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);

    auto cached = resolvedPathCache_.find(dirPath);
    // A cached hit is checked again on disk, so a folder removed since then reads false.
    if (cached != resolvedPathCache_.end()) return isDirectoryExistInternal(cached->second);

    // The resolution folder goes after the whole path here, unlike file lookups.
    for (const std::string& searchPath : searchPaths_) {
        for (const std::string& resolution : resolutionDirs_) {
            // Example: "/a/" + "maps/" + "hd/" gives "/a/maps/hd/"; the parts are joined as they
            // stand, with no slash added between them.
            std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                resolvedPathCache_[dirPath] = candidate;
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& dirPath) {
    // This check goes through the search paths, while the creation below uses dirPath as it
    // stands.
    if (isDirectoryExist(dirPath)) return true;

    std::vector<std::string> pieces;
    size_t start = 0;
    // Example: "/x/y" splits into "/", "x/" and "y", so the prefixes tried are "/", "/x/" and
    // "/x/y"; a backslash splits like a slash.
    for (size_t found = dirPath.find_first_of("/\\"); found != std::string::npos;
         found = dirPath.find_first_of("/\\", start)) {
        pieces.push_back(dirPath.substr(start, found - start + 1));
        start = found + 1;
    }
    if (start < dirPath.size()) pieces.push_back(dirPath.substr(start));

    std::string prefix;
    for (const std::string& piece : pieces) {
        prefix += piece;
        // opendir is the existence test. A folder that exists but cannot be opened falls through
        // to mkdir, whose EEXIST is then accepted by the check below.
        DIR* dir = ::opendir(prefix.c_str());
        if (dir) {
            ::closedir(dir);
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0) {
            // EEXIST also covers a folder that another process created between the opendir and the
            // mkdir.
            if (errno != EEXIST) return false;
            // Something else by that name (a file) is not the folder asked for.
            if (!isDirectoryExistInternal(prefix)) return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) {
    if (dirPath.empty() || dirPath.back() != '/') return false;
    // Runs after the slash rule, so "" never reaches realpath; a path that does not exist fails
    // realpath and is refused here.
    if (mayBeFileSystemRoot(dirPath)) return false;
    // Depth first so that every folder is empty when its turn comes; physical so
    // that a symbolic link is removed, never what it points to.
    return ::nftw(dirPath.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

// std::remove also removes an empty folder, not only a file.
bool FileUtils::removeFile(const std::string& filepath) {
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    const std::string oldPath = path + oldname;
    const std::string newPath = path + name;
    return std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = searchFullPathForFilename(filepath);
        // A relative name that does not resolve gives 0, the same as an empty file; only a failed
        // stat on a resolved path gives -1.
        if (fullPath.empty()) return 0;
    }
    struct stat info {};
    if (::stat(fullPath.c_str(), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

} // namespace ember
