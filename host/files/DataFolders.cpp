#include "host/files/DataFolders.h"

#include "host/app/ProcessState.h"
#include "host/text/PrintableLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool DataFolders::setUp(const std::string& dataDirOption) {
    std::string root = chooseRoot(dataDirOption);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty()) {
        std::fprintf(stderr, "morvane: no data folder: give --data-dir, or set XDG_DATA_HOME or HOME\n");
        return false;
    }
    for (const char* sub : {"/Documents", "/Library/Caches", "/Library/Preferences"}) {
        std::string folder = root + sub;
        if (!makeFolders(folder)) {
            std::fprintf(stderr, "morvane: cannot create the data folder %s: %s\n",
                         printablePath(folder).c_str(), std::strerror(errno));
            return false;
        }
    }
    ProcessState::add("host.DataFolders", [] { dataRoot().clear(); });
    dataRoot() = root;
    return true;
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
