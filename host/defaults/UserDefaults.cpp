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
#include <fcntl.h>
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

// Where a symbolic link at the store's path leads, with every link on the way
// resolved; "" (and errno set) when it leads nowhere.
std::string linkTarget(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "";
    std::string target = resolved;
    std::free(resolved);
    return target;
}

bool isSymbolicLinkAt(int folder, const char* name) {
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// "<store>.corrupt-20240501-120000", with "-2", "-3"... when that name is taken, so an
// older moved-aside file is never replaced.
std::string asideName(int folder, const std::string& name) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    char stamp[32] = "unknown";
    if (::localtime_r(&now, &parts) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    auto taken = [folder](const std::string& candidate) {
        struct stat info {};
        return ::fstatat(folder, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    std::string base = name + ".corrupt-" + stamp;
    std::string aside = base;
    for (int n = 2; taken(aside) && n < 10000; ++n)
        aside = base + "-" + std::to_string(n);
    return taken(aside) ? "" : aside;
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

UserDefaults::~UserDefaults() {
    if (folder_ >= 0 && folder_ != preferences_) ::close(folder_);
    if (preferences_ >= 0) ::close(preferences_);
}

void UserDefaults::load() {
    if (storePath_.empty()) {
        std::fprintf(stderr, "morvane: no data folder; saved keys live in memory only\n");
        return;
    }
    located_ = locate();
    if (located_) readStore();
}

// Finds the folder the store is really written in and holds it with the data
// folder: the Preferences folder, reached from the held root, or where a
// symbolic link at the store's path leads. Nothing is changed before the
// Preferences folder is held.
bool UserDefaults::locate() {
    preferences_ = openFolderAt(DataFolders::rootDescriptor(), "Library/Preferences");
    if (preferences_ < 0) {
        blockWrites(std::strerror(errno));
        return false;
    }
    if (DataFolders::holdAlso(preferences_, DataFolders::preferences()) == DataFolders::Claim::InUse) {
        folderInUse_ = DataFolders::preferences();
        writeBlocked_ = true;
        return false;
    }
    // Left by writes that a kill cut short; the store itself is always whole.
    removeStaleTemporaryFilesAt(preferences_, kStoreFileName);
    folder_ = preferences_;
    name_ = kStoreFileName;
    if (!isSymbolicLinkAt(preferences_, kStoreFileName)) return true;

    const std::string target = linkTarget(storePath_);
    if (target.empty()) {
        // "No such file" would contradict the entry the player can see.
        blockWrites(errno == ENOENT ? "a symbolic link to a missing file" : std::strerror(errno));
        return false;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
    const int opened = openFolderAt(AT_FDCWD, folder);
    if (opened < 0) {
        blockWrites(std::strerror(errno));
        return false;
    }
    folder_ = opened;
    name_ = target.substr(slash + 1);
    linkedFolder_ = folder;
    return true;
}

void UserDefaults::readStore() {
    std::string bytes;
    int error = 0;
    if (!readWholeFileAt(folder_, name_, bytes, &error)) {
        if (error == ENOENT) return; // a new game
        // Too many open files, a permission, a folder in its place: nothing says the
        // content is bad, so it is neither moved nor written over.
        blockWrites(error == EINVAL ? "not a regular file" : std::strerror(error));
        return;
    }
    PlistValue root;
    if (parsePropertyList(bytes.data(), bytes.size(), root) && root.kind() == PlistValue::Kind::Dictionary) {
        store_ = std::move(root);
        holdLinkedFolder();
        return;
    }
    damaged_ = true;
    setAside();
}

// A store kept elsewhere through a link is written in its own folder, which
// is then held as the data folder is: two copies never write one file.
void UserDefaults::holdLinkedFolder() {
    if (folder_ == preferences_) return;
    if (DataFolders::holdAlso(folder_, linkedFolder_) == DataFolders::Claim::InUse) {
        folderInUse_ = linkedFolder_;
        writeBlocked_ = true;
        return;
    }
    removeStaleTemporaryFilesAt(folder_, name_);
}

// Keeps the bad file for whoever wants to recover it and starts empty. What
// moves is the entry at the store's path: a symbolic link itself, never what
// it leads to, which is not the game's to move or replace, and a regular store
// takes the link's place.
void UserDefaults::setAside() {
    const std::string aside = asideName(preferences_, kStoreFileName);
    if (!aside.empty() && ::renameat(preferences_, kStoreFileName, preferences_, aside.c_str()) == 0) {
        const std::string asidePath = DataFolders::preferences() + "/" + aside;
        if (folder_ == preferences_) {
            std::fprintf(stderr, "morvane: the saved keys in %s could not be read; moved aside to %s\n",
                         printablePath(storePath_).c_str(), printablePath(asidePath).c_str());
            return;
        }
        std::fprintf(stderr,
                     "morvane: the saved keys in %s could not be read; the symbolic link was moved aside to "
                     "%s and %s is left as it is\n",
                     printablePath(storePath_).c_str(), printablePath(asidePath).c_str(),
                     printablePath(linkedFolder_ + "/" + name_).c_str());
        ::close(folder_);
        folder_ = preferences_;
        name_ = kStoreFileName;
        linkedFolder_.clear();
        return;
    }
    const int renameError = aside.empty() ? EEXIST : errno;
    writeBlocked_ = true;
    std::fprintf(stderr,
                 "morvane: the saved keys in %s could not be read nor moved aside (%s); "
                 "they will not be written over\n",
                 printablePath(storePath_).c_str(), std::strerror(renameError));
}

void UserDefaults::blockWrites(const std::string& why) {
    writeBlocked_ = true;
    std::fprintf(stderr,
                 "morvane: the saved keys in %s could not be read (%s); they are left as they are "
                 "and nothing will be saved until the next start\n",
                 printablePath(storePath_).c_str(), why.c_str());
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
    const bool written = writePropertyListFileAt(folder_, name_, store_, &status);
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
                     printablePath(storePath_).c_str(), writeFailure(error).c_str());
    }
    reportedWriteError_ = error;
}

// The folder is reached through its descriptor, so a failure may come from
// what was done to it under its name.
std::string UserDefaults::writeFailure(int error) const {
    struct stat info {};
    if (error == ENOENT && ::fstat(folder_, &info) == 0 && info.st_nlink == 0)
        return "its folder was deleted";
    return std::strerror(error);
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
    writeBlocked_ = !located_ || !folderInUse_.empty();
    damaged_ = false;
    if (!writeBlocked_) readStore();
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

const std::string& UserDefaults::folderInUse() const {
    return folderInUse_;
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
