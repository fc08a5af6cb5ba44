#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/plist/PropertyList.h"

namespace host {

// The phone's standard user defaults: one store per application, kept in memory and
// written as an XML property list. Main thread only.
class UserDefaults {
public:
    // The store of this application, loaded on first use from
    // DataFolders::preferences() + "/com.morvane.game.plist", reached from the
    // data folder's descriptor: it is read and written in the folder that was
    // set up, whatever later happens to that folder's name. A symbolic link there
    // is kept while it leads to a store: that file is read and rewritten in its
    // own folder. The folder the store is written in is held with the data
    // folder (DataFolders::holdAlso); see folderInUse. Without a data folder the
    // store lives in memory only and every write reports false. A reset of the
    // process state forgets it without writing it (a restart or a crash).
    static UserDefaults& standard();

    bool hasObject(const std::string& key) const;
    // Cross-type reads like the phone's numbers: a boolean reads as 0/1, an integer as
    // a boolean (value != 0); absent keys read false / 0.
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    void setBool(const std::string& key, bool value); // visible to reads at once
    void setInteger(const std::string& key, int64_t value);
    void removeObject(const std::string& key);
    // Drops every key in memory; the next synchronize writes that.
    void removeAllObjects();

    // Writes the whole store atomically now; returns the real result. A failing
    // store is reported once, then again only when the error changes or it works again.
    bool synchronize();
    // Drops every key of the application and writes that through at once.
    bool removePersistentDomain();
    // Forgets every change in memory and reads the store file again, as the next
    // start would: for changes that could not be written and must not stay.
    void reload();
    // Writes unflushed changes; the application calls it at orderly exit.
    bool flushIfDirty();
    // Whether the store file held no property list of keys when it was read: it
    // was moved aside (or left alone when it could not be) and the keys started
    // empty.
    bool foundDamaged() const;
    // Whether everything in memory is on disk: no unflushed change, and a store
    // file that was read (or absent) rather than left alone.
    bool isDurable() const;

    // "AppleLanguages": the store's own array of texts when it holds one, else the
    // preferred languages from LANGUAGE, LC_ALL, LC_MESSAGES, LANG (e.g. "zh_CN.UTF-8"
    // gives "zh-CN"; "C"/"POSIX"/empty give "en"). Never empty.
    std::vector<std::string> preferredLanguages() const;

    // "" when there is no data folder.
    const std::string& storePath() const;
    // The folder the store would be written in when another process holds it
    // (a copy whose own store leads there): nothing in it was changed or swept,
    // and nothing will be written. "" otherwise.
    const std::string& folderInUse() const;

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    explicit UserDefaults(std::string storePath);
    void load();
    bool locate();
    void readStore();
    void holdLinkedFolder();
    void setAside();
    void blockWrites(const std::string& why);
    void setObject(const std::string& key, PlistValue value);
    void reportWrite(bool written, int error);
    std::string writeFailure(int error) const;

    std::string storePath_;
    int preferences_ = -1;     // the Preferences folder, open
    int folder_ = -1;          // the folder the store file is in: preferences_, or where a link leads
    std::string name_;         // the store file's name in folder_
    std::string linkedFolder_; // folder_'s path when a link leads there
    std::string folderInUse_;
    bool located_ = false;
    PlistValue store_ = PlistValue::makeDictionary();
    bool dirty_ = false;
    // Set when the store file could not be read, or was unparsable and could not be
    // moved aside: it is then never written over.
    bool writeBlocked_ = false;
    bool damaged_ = false;
    // errno of the failing writes last reported; 0 while writes work.
    int reportedWriteError_ = 0;
};

// The preferred-language list for the given environment texts (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG; empty when unset), in the store's "xx-YY" form.
std::vector<std::string> languagesFromEnvironment(const std::string& language, const std::string& lcAll,
                                                  const std::string& lcMessages, const std::string& lang);

} // namespace host
