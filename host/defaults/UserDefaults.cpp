#include "host/defaults/UserDefaults.h"

#include "host/files/DataFolders.h"
#include "host/files/FileIO.h"
#include "host/text/PrintableLine.h"
#include "host/app/ProcessState.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

const char kStoreFileName[] = "com.morvane.game.plist";
const char kLanguagesKey[] = "AppleLanguages";

UserDefaults*& standardInstance() {
    static UserDefaults* instance = nullptr;
    return instance;
}

void forgetStandard() {
    UserDefaults*& instance = standardInstance();
    delete instance;
    instance = nullptr;
}

bool entryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Where the store's bytes live. A symbolic link at the store's path puts them
// somewhere the player chose (another disk, a synced folder): it is followed, so
// the link stays and its target is rewritten, atomically in the target's folder.
// A link to a missing file (a damaged one moved aside) still names where it goes.
std::string fileBehind(const std::string& path) {
    if (!isSymbolicLink(path)) return path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string target = resolved;
        std::free(resolved);
        return target;
    }
    char named[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), named, sizeof named);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof named) return path;
    std::string target(named, static_cast<size_t>(length));
    if (target.front() != '/') target = path.substr(0, path.rfind('/') + 1) + target;
    return target;
}

// Why a store that is there could not be read, as the report says it.
std::string readFailure(const std::string& path, int error) {
    if (error == EINVAL) return "not a regular file";
    // "No such file" would contradict the entry the player can see.
    if (error == ENOENT && isSymbolicLink(path)) return "a symbolic link to a missing file";
    return std::strerror(error);
}

// "<store>.corrupt-20240501-120000", with "-2", "-3"... when that name is taken, so an
// older moved-aside file is never replaced.
std::string asideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    char stamp[32] = "unknown";
    if (::localtime_r(&now, &parts) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    for (int n = 2; entryExists(name) && n < 10000; ++n)
        name = base + "-" + std::to_string(n);
    return entryExists(name) ? "" : name;
}

// The phone's string-to-number reads: leading space, a sign, then digits.
int64_t integerFromText(const std::string& text) {
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : static_cast<int64_t>(value);
}

bool boolFromText(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos) return false;
    char c = text[i];
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
    if (c == '+' || c == '-') ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    return i < text.size() && text[i] >= '1' && text[i] <= '9';
}

int64_t integerFromReal(double value) {
    // Out-of-range conversions are undefined; clamp them instead.
    if (std::isnan(value)) return 0;
    if (value >= 9.2233720368547758e18) return INT64_MAX;
    if (value <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// "zh_CN.UTF-8" -> "zh-CN"; "C", "POSIX" and "" -> "en".
std::string languageOfLocale(const std::string& locale) {
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en";
    for (char& c : name) {
        if (c == '_') c = '-';
    }
    return name;
}

std::string localeVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

UserDefaults& UserDefaults::standard() {
    UserDefaults*& instance = standardInstance();
    if (instance == nullptr) {
        std::string folder = DataFolders::preferences();
        instance = new UserDefaults(folder.empty() ? "" : folder + "/" + kStoreFileName);
        instance->load();
        ProcessState::add("host.UserDefaults", forgetStandard);
    }
    return *instance;
}

UserDefaults::UserDefaults(std::string storePath) : storePath_(std::move(storePath)) {}

void UserDefaults::load() {
    if (storePath_.empty()) {
        std::fprintf(stderr, "morvane: no data folder; saved keys live in memory only\n");
        return;
    }
    const std::string file = fileBehind(storePath_);
    // Left by writes that a kill cut short; the store itself is always whole.
    removeStaleTemporaryFiles(file);
    if (!entryExists(storePath_)) return;

    std::string bytes;
    int error = 0;
    if (!readWholeFile(file, bytes, &error)) {
        // Too many open files, a permission, a folder in its place: nothing says the
        // content is bad, so it is neither moved nor written over.
        writeBlocked_ = true;
        std::fprintf(stderr,
                     "morvane: the saved keys in %s could not be read (%s); they are left as they are "
                     "and nothing will be saved until the next start\n",
                     printablePath(storePath_).c_str(), readFailure(storePath_, error).c_str());
        return;
    }
    PlistValue root;
    if (parsePropertyList(bytes.data(), bytes.size(), root) && root.kind() == PlistValue::Kind::Dictionary) {
        store_ = std::move(root);
        return;
    }
    // Keep the bad file for whoever wants to recover it; start empty.
    damaged_ = true;
    std::string aside = asideName(file);
    if (!aside.empty() && std::rename(file.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr, "morvane: the saved keys in %s could not be read; moved aside to %s\n",
                     printablePath(storePath_).c_str(), printablePath(aside).c_str());
        return;
    }
    const int renameError = errno;
    writeBlocked_ = true;
    std::fprintf(stderr,
                 "morvane: the saved keys in %s could not be read nor moved aside (%s); "
                 "they will not be written over\n",
                 printablePath(storePath_).c_str(), std::strerror(renameError));
}

bool UserDefaults::hasObject(const std::string& key) const {
    return store_.find(key) != nullptr;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    const PlistValue* value = store_.find(key);
    if (value == nullptr) return false;
    switch (value->kind()) {
    case PlistValue::Kind::Boolean:
        return value->booleanValue();
    case PlistValue::Kind::Integer:
        return value->integerValue() != 0;
    case PlistValue::Kind::Real:
        return value->realValue() != 0.0;
    case PlistValue::Kind::String:
        return boolFromText(value->stringValue());
    default:
        return false;
    }
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    const PlistValue* value = store_.find(key);
    if (value == nullptr) return 0;
    switch (value->kind()) {
    case PlistValue::Kind::Boolean:
        return value->booleanValue() ? 1 : 0;
    case PlistValue::Kind::Integer:
        return value->integerValue();
    case PlistValue::Kind::Real:
        return integerFromReal(value->realValue());
    case PlistValue::Kind::String:
        return integerFromText(value->stringValue());
    default:
        return 0;
    }
}

void UserDefaults::setObject(const std::string& key, PlistValue value) {
    store_.set(key, std::move(value));
    dirty_ = true;
}

void UserDefaults::setBool(const std::string& key, bool value) {
    setObject(key, PlistValue::makeBoolean(value));
}

void UserDefaults::setInteger(const std::string& key, int64_t value) {
    setObject(key, PlistValue::makeInteger(value));
}

void UserDefaults::removeObject(const std::string& key) {
    if (store_.remove(key)) dirty_ = true;
}

bool UserDefaults::synchronize() {
    if (storePath_.empty() || writeBlocked_) return false;
    WriteStatus status;
    const bool written = writePropertyListFile(fileBehind(storePath_), store_, &status);
    reportWrite(written, status.error);
    if (!written) return false;
    dirty_ = false;
    return true;
}

// A full disk fails every flush, and the game flushes after every write: one line
// per change of state, not one per flush.
void UserDefaults::reportWrite(bool written, int error) {
    if (written) {
        if (error != 0 && error != reportedWriteError_) {
            std::fprintf(stderr,
                         "morvane: the keys are saved to %s, but its folder could not be synced (%s)\n",
                         printablePath(storePath_).c_str(), std::strerror(error));
        } else if (error == 0 && reportedWriteError_ != 0) {
            std::fprintf(stderr, "morvane: the keys are saved to %s again\n",
                         printablePath(storePath_).c_str());
        }
        reportedWriteError_ = error;
        return;
    }
    if (error == 0) error = EIO;
    if (error != reportedWriteError_) {
        std::fprintf(stderr,
                     "morvane: could not save the keys to %s (%s); progress is not kept while this lasts\n",
                     printablePath(storePath_).c_str(), std::strerror(error));
    }
    reportedWriteError_ = error;
}

void UserDefaults::removeAllObjects() {
    store_.clear();
    dirty_ = true;
}

bool UserDefaults::removePersistentDomain() {
    removeAllObjects();
    return synchronize();
}

void UserDefaults::reload() {
    store_ = PlistValue::makeDictionary();
    dirty_ = false;
    writeBlocked_ = false;
    damaged_ = false;
    load();
}

bool UserDefaults::flushIfDirty() {
    return dirty_ ? synchronize() : true;
}

bool UserDefaults::foundDamaged() const {
    return damaged_;
}

bool UserDefaults::isDurable() const {
    return !storePath_.empty() && !writeBlocked_ && !dirty_;
}

std::vector<std::string> UserDefaults::preferredLanguages() const {
    if (const PlistValue* stored = store_.find(kLanguagesKey)) {
        std::vector<std::string> languages;
        for (const PlistValue& item : stored->items()) {
            if (item.kind() == PlistValue::Kind::String && !item.stringValue().empty())
                languages.push_back(item.stringValue());
        }
        if (!languages.empty()) return languages;
    }
    return languagesFromEnvironment(localeVariable("LANGUAGE"), localeVariable("LC_ALL"),
                                    localeVariable("LC_MESSAGES"), localeVariable("LANG"));
}

const std::string& UserDefaults::storePath() const {
    return storePath_;
}

std::vector<std::string> languagesFromEnvironment(const std::string& language, const std::string& lcAll,
                                                  const std::string& lcMessages, const std::string& lang) {
    std::vector<std::string> languages;
    auto add = [&languages](const std::string& locale) {
        std::string code = languageOfLocale(locale);
        for (const std::string& known : languages) {
            if (known == code) return;
        }
        languages.push_back(code);
    };
    // LANGUAGE is a colon-separated priority list; the others name one locale each,
    // the first one set winning.
    size_t start = 0;
    while (start < language.size()) {
        size_t end = language.find(':', start);
        if (end == std::string::npos) end = language.size();
        if (end > start) add(language.substr(start, end - start));
        start = end + 1;
    }
    if (languages.empty()) {
        if (!lcAll.empty()) {
            add(lcAll);
        } else if (!lcMessages.empty()) {
            add(lcMessages);
        } else {
            add(lang);
        }
    }
    return languages;
}

} // namespace host
