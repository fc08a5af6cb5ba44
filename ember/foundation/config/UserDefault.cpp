#include "ember/foundation/config/UserDefault.h"

#include "ember/foundation/debug/Log.h"
#include "host/app/ProcessState.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/DataFolders.h"
#include "host/files/FileIO.h"
#include "host/text/PrintableLine.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ember {

namespace {

UserDefault* s_instance = nullptr;
std::string s_legacyPath;
// Set by the first failed rewrite of the legacy file, cleared by the next good
// one: it is retried at every lookup of a key still in it, so a broken disk
// would otherwise flood the log.
bool s_legacyFailureReported = false;

const char* const kLegacyFileName = "UserDefault.xml";
// The legacy file below the data folder, which is reached through its open
// descriptor: this copy's saved game is never read or written in a folder that
// has taken the data folder's name since it was set up.
const char* const kLegacyFromRoot = "Library/Caches/UserDefault.xml";

int dataFolder() {
    return host::DataFolders::rootDescriptor();
}

// The legacy file as text, cut at the first zero byte like any text read.
std::string readLegacyText() {
    std::string text;
    if (!host::readWholeFileAt(dataFolder(), kLegacyFromRoot, text)) return std::string();
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

bool parseLegacyBool(const char* text) {
    return std::strcmp(text, "true") == 0;
}

// The C library's decimal parse; strtol keeps an out-of-range text defined.
int parseLegacyInteger(const char* text) {
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

void storeBool(const char* key, bool value) {
    host::UserDefaults::standard().setBool(key, value);
}

void storeInteger(const char* key, int value) {
    host::UserDefaults::standard().setInteger(key, value);
}

} // namespace

UserDefault* UserDefault::getInstance() {
    legacyPath();
    if (!s_instance) {
        s_instance = new (std::nothrow) UserDefault();
        host::ProcessState::add("ember.UserDefault", &UserDefault::restoreFirstState);
    }
    return s_instance;
}

void UserDefault::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void UserDefault::restoreFirstState() {
    destroyInstance();
    s_legacyPath.clear();
    s_legacyFailureReported = false;
}

const std::string& UserDefault::legacyPath() {
    // Not kept while there is no data folder yet: "" + "/UserDefault.xml"
    // would name a file at the root of the file system.
    if (s_legacyPath.empty()) {
        const std::string caches = host::DataFolders::caches();
        if (!caches.empty()) {
            s_legacyPath = caches + "/" + kLegacyFileName;
            host::ProcessState::add("ember.UserDefault", &UserDefault::restoreFirstState);
        }
    }
    return s_legacyPath;
}

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (!key) return defaultValue;
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const char* text = findLegacyText(key, doc);
    host::UserDefaults& defaults = host::UserDefaults::standard();
    if (text && !defaults.hasObject(key)) {
        const bool value = parseLegacyBool(text);
        storeBool(key, value);
        finishMigration(key, doc);
        return value;
    }
    // A legacy copy beside a stored value is stale: the store was written after it.
    if (text) finishMigration(key, doc);
    return defaults.hasObject(key) ? defaults.boolForKey(key) : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (!key) return defaultValue;
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const char* text = findLegacyText(key, doc);
    host::UserDefaults& defaults = host::UserDefaults::standard();
    if (text && !defaults.hasObject(key)) {
        const int value = parseLegacyInteger(text);
        storeInteger(key, value);
        finishMigration(key, doc);
        return value;
    }
    // A legacy copy beside a stored value is stale: the store was written after it.
    if (text) finishMigration(key, doc);
    // The store keeps 64 bits; this interface has always handed out an int.
    return defaults.hasObject(key) ? static_cast<int>(defaults.integerForKey(key)) : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key) return;
    storeBool(key, value);
    dropLegacyKey(key);
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key) return;
    storeInteger(key, value);
    dropLegacyKey(key);
}

bool UserDefault::flush() {
    return synchronizeDefaults();
}

bool UserDefault::foundDamagedStore() {
    return host::UserDefaults::standard().foundDamaged();
}

bool UserDefault::legacyFileExists() {
    if (legacyPath().empty()) return false;
    // Non-blocking: a named pipe left at this path would otherwise stall
    // every read and write of the store.
    const int fd = ::openat(dataFolder(), kLegacyFromRoot, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool UserDefault::removeAllKeys() {
    host::UserDefaults& defaults = host::UserDefaults::standard();
    // A stored key wins over its legacy copy: held at 0 in the write that
    // empties the store, the file's keys stay wiped whenever a kill comes.
    const std::vector<std::string> legacy = legacyKeys();
    defaults.removeAllObjects();
    for (const std::string& key : legacy)
        defaults.setInteger(key, 0);
    if (!synchronizeDefaults()) {
        // The player is told the reset failed: the game must go on as the
        // next start will find it, not as a reset that is only in memory.
        defaults.reload();
        return false;
    }
    const std::string& path = legacyPath();
    struct stat info {};
    if (path.empty() || ::fstatat(dataFolder(), kLegacyFromRoot, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    int error = 0;
    if (!host::removeFileDurablyAt(dataFolder(), kLegacyFromRoot, &error)) {
        log("UserDefault: could not remove %s: %s; the store holds its keys at 0", path.c_str(),
            std::strerror(error));
        return true;
    }
    // Failing, this leaves the zeros, which read as absent keys do.
    defaults.removeAllObjects();
    synchronizeDefaults();
    return true;
}

std::vector<std::string> UserDefault::legacyKeys() {
    std::vector<std::string> keys;
    if (!legacyFileExists()) return keys;
    const std::string text = readLegacyText();
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (text.empty() || doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement())
        return keys;
    for (const tinyxml2::XMLElement* element = doc.RootElement()->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        if (element->GetText()) keys.emplace_back(element->Name());
    }
    return keys;
}

tinyxml2::XMLElement* UserDefault::findLegacyElement(const char* key, tinyxml2::XMLDocument& doc) {
    if (!key || !legacyFileExists()) return nullptr;
    const std::string text = readLegacyText();
    if (text.empty()) {
        log("can not read xml file");
        return nullptr;
    }
    // A document with a parse error is never saved back: tinyxml2 may keep a
    // partial tree, and writing it would drop every key after the fault.
    const tinyxml2::XMLError parsed = doc.Parse(text.c_str(), text.size());
    tinyxml2::XMLElement* root = doc.RootElement();
    if (parsed != tinyxml2::XML_SUCCESS || !root) {
        log("read root node error");
        doc.Clear();
        return nullptr;
    }
    if (!root->FirstChildElement()) {
        ::unlinkat(dataFolder(), kLegacyFromRoot, 0);
        return nullptr;
    }
    for (tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), key) == 0) return element;
    }
    return nullptr;
}

void UserDefault::removeLegacyElement(tinyxml2::XMLDocument& doc, const char* key) {
    tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return;
    tinyxml2::XMLElement* element = root->FirstChildElement(key);
    while (element) {
        tinyxml2::XMLElement* next = element->NextSiblingElement(key);
        root->DeleteChild(element);
        element = next;
    }

    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    // CStrSize counts the terminating zero.
    const size_t size = static_cast<size_t>(printer.CStrSize()) - 1;
    if (host::writeFileAtomicallyAt(dataFolder(), kLegacyFromRoot, printer.CStr(), size)) {
        s_legacyFailureReported = false;
    } else if (!s_legacyFailureReported) {
        log("UserDefault: could not rewrite %s", host::printablePath(legacyPath()).c_str());
        s_legacyFailureReported = true;
    }
    doc.Clear();
}

const char* UserDefault::findLegacyText(const char* key, tinyxml2::XMLDocument& doc) {
    tinyxml2::XMLElement* element = findLegacyElement(key, doc);
    if (!element) return nullptr;
    if (const char* text = element->GetText()) return text;
    removeLegacyElement(doc, key);
    return nullptr;
}

void UserDefault::finishMigration(const char* key, tinyxml2::XMLDocument& doc) {
    if (host::UserDefaults::standard().isDurable() || synchronizeDefaults()) removeLegacyElement(doc, key);
}

void UserDefault::dropLegacyKey(const char* key) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!findLegacyElement(key, doc)) return;
    // Until the new value is durable the legacy copy is all a crash would leave;
    // it never wins over the stored value, so keeping it costs nothing.
    finishMigration(key, doc);
}

// The store says itself, once, why it cannot be written: a second line here
// would only repeat it.
bool UserDefault::synchronizeDefaults() {
    return host::UserDefaults::standard().synchronize();
}

} // namespace ember
