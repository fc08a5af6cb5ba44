/*
 * Finds read-only resources under one root folder: the root starts from MORVANE_RESOURCES or the
 * executable's folder, and setRoot replaces it and registers a reset that restores the first one.
 * pathForResource splits folder and file into parts, refuses absolute texts and "..", joins the
 * parts under the root and accepts only a regular file.
 */
#include "host/files/Bundle.h"

#include "host/app/ProcessState.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Appends the "/"-separated parts of `relative` to `parts`. False for anything that
// could leave the root: an absolute text or a ".." part. Empty and "." parts add nothing.
bool appendParts(const std::string& relative, std::vector<std::string>& parts) {
    if (!relative.empty() && relative.front() == '/') return false;
    size_t start = 0;
    // The <= lets the text after the last slash be taken as a part; for "a/b/" that final part is
    // empty and adds nothing.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return true;
}

std::string withoutTrailingSlashes(std::string folder) {
    // The size() > 1 test keeps a lone "/" as the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Until the program calls setRoot: MORVANE_RESOURCES when set, else beside the executable.
std::string firstRoot() {
    const char* fromEnvironment = std::getenv("MORVANE_RESOURCES");
    // A relative value is ignored and the executable's folder is used instead.
    if (fromEnvironment != nullptr && *fromEnvironment == '/') return withoutTrailingSlashes(fromEnvironment);
    std::string folder = executableFolder();
    return folder.empty() ? std::string() : folder + "/bundle";
}

} // namespace

Bundle& Bundle::main() {
    static Bundle bundle;
    return bundle;
}

Bundle::Bundle() : root_(firstRoot()) {}

void Bundle::restoreFirstState() {
    main().root_ = firstRoot();
}

void Bundle::setRoot(const std::string& absoluteFolder) {
    // A later reset of the process state calls restoreFirstState, which recomputes firstRoot.
    ProcessState::add("host.Bundle", &Bundle::restoreFirstState);
    root_ = withoutTrailingSlashes(absoluteFolder);
}

const std::string& Bundle::root() const {
    return root_;
}

std::string Bundle::pathForResource(const std::string& file, const std::string& folder) const {
    if (root_.empty() || file.empty()) return "";
    std::vector<std::string> parts;
    if (!appendParts(folder, parts)) return "";
    size_t folderParts = parts.size();
    // A file text that adds no part, such as "." or "./", gives "" rather than the folder itself.
    if (!appendParts(file, parts) || parts.size() == folderParts) return "";

    // A root of "/" starts empty so that the join gives "/x", not "//x".
    std::string path = root_ == "/" ? "" : root_;
    for (const std::string& part : parts)
        path += "/" + part;
    return isRegularFile(path) ? path : "";
}

bool pathExists(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') return false;
    struct stat info {};
    return ::stat(absolutePath.c_str(), &info) == 0;
}

std::string executableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the returned length alone bounds the string built below.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // An executable at "/game" gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace host
