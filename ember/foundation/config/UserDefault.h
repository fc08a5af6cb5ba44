#pragma once

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace ember {

// The key-value store of booleans and integers the game keeps its progress in.
// Values live in the platform's standard defaults; a key still found in the
// legacy "UserDefault.xml" (Caches folder) is moved into the defaults at its
// first read or write, and the file is deleted once its last key is gone.
// Holds no state of its own. Main thread only.
class UserDefault {
public:
    // Works out the legacy file path (once per process) and makes the
    // singleton on first use. Null only when out of memory. A reset of the
    // process state forgets the singleton, the legacy path and the reported
    // failures.
    static UserDefault* getInstance();
    // Deletes the singleton; the director's reset calls it.
    static void destroyInstance();

    // A null key reads as the default and is never stored.
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);

    // Visible to reads at once; durable only after flush, except when the key
    // was still in the legacy file (its removal waits for a durable value).
    // Once the store holds a key, a legacy copy of it never wins over it.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);

    // Writes the platform defaults to disk now; true when they are there.
    // The platform store reports a failure itself, once until it works again.
    bool flush();

    // Removes every key, from the store and from the legacy file, durably.
    // Keys still in the legacy file are held at 0 by the store (reading as
    // absent keys do) until the file is gone, so no kill in between brings
    // them back, nor a file that cannot be removed. False when the store
    // could not be written: nothing is removed then, and the store holds
    // again what is on disk, what the next start reads.
    bool removeAllKeys();

    // Whether the stored keys could not be read at start because their file
    // was damaged: the game then starts new (the file was moved aside).
    static bool foundDamagedStore();

    // Whether the legacy file can be opened for reading.
    static bool legacyFileExists();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    UserDefault() = default;
    static void restoreFirstState();

    static const std::string& legacyPath();
    // Parses the legacy file into `doc` and returns the first child of the
    // root named `key`, or null. A root without child elements deletes the
    // file; an unreadable or malformed file is left untouched.
    static tinyxml2::XMLElement* findLegacyElement(const char* key, tinyxml2::XMLDocument& doc);
    // Removes every child of the root named `key` (so no stale duplicate can
    // be migrated later) and replaces the file atomically.
    static void removeLegacyElement(tinyxml2::XMLDocument& doc, const char* key);
    // The key's legacy text, or null. An element without text is removed on
    // the way; on a hit `doc` keeps the text alive for the caller.
    static const char* findLegacyText(const char* key, tinyxml2::XMLDocument& doc);
    // After the key's value is stored: make it durable, then drop the legacy
    // copy. The copy stays when the value could not be made durable.
    static void finishMigration(const char* key, tinyxml2::XMLDocument& doc);
    // After a write: drops the key from the legacy file if it is there and
    // the store could be made durable.
    static void dropLegacyKey(const char* key);
    static bool synchronizeDefaults();
    // The keys of the legacy file that a lookup would migrate (those with text).
    static std::vector<std::string> legacyKeys();
};

} // namespace ember
