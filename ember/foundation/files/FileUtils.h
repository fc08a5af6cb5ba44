#pragma once

#include "ember/foundation/base/Value.h"

#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace ember {

class Data;

// Turns the short resource names the game and engine use into full paths, by
// trying every search path with every resolution folder, and reads whole files.
// Abstract: the platform subclass answers where files are. One instance per
// process. Main thread only; nothing here is locked.
//
// Every failure is quiet: lookups give "", reads give empty data or a null
// block with size 0, predicates give false.
class FileUtils {
public:
    // Made on first use (the platform's class, then init); null when init fails,
    // and made again at the next call. Defined with the platform class.
    static FileUtils* getInstance();
    // Deletes the instance; the next getInstance makes a fresh one. An
    // instance still held (holdInstance) is only let go here: its last
    // release deletes it.
    static void destroyInstance();
    // The instance for a reader on another thread (the texture cache's
    // loader), kept alive until the matching releaseInstance whatever the
    // main thread does meanwhile; null when there is none. Both calls on the
    // main thread. The reader only reads files by full path through it.
    static FileUtils* holdInstance();
    static void releaseInstance(FileUtils* held);

    virtual ~FileUtils();

    // Forgets every resolved path.
    virtual void purgeCachedEntries();

    // The whole file as text, up to its first zero byte.
    virtual std::string getStringFromFile(const std::string& filename);
    // The whole file, every byte.
    virtual Data getDataFromFile(const std::string& filename);
    // The whole file in a new block from malloc, owned by the caller. `size`
    // gets the count read (0 on failure). Null when the file cannot be opened or
    // is not a regular file. Only reading modes ("r...") are accepted: a reader
    // must never truncate what it was asked to read.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One entry of a zip archive, found by exact, case-sensitive name, in a new
    // block from malloc owned by the caller. `size` gets its length (0 and null
    // on any failure: a damaged entry, one whose bytes fall short of the size it
    // claims, or one claiming more than ZipUtils::MAX_INFLATED_SIZE).
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The lookup: "" for "", absolute names as they are, else the first hit of
    // search paths (outer) by resolution folders (inner). Hits are cached under
    // the requested name; misses are not, so a later call searches again.
    virtual std::string fullPathForFilename(const std::string& filename);

    // Reads a property list {metadata: {version: 1}, filenames: {...}} and makes
    // its filenames map the lookup dictionary; any other content is ignored.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    // Requested name -> name to look for (text values). Empties the cache.
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    // The relative file's folder (up to and including its last "/") followed by
    // the mapped name: "x.png" relative to "fonts/a.fnt" is "fonts/x.png".
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    // Resolution folders, each "" or ending in "/"; an empty one is added at the
    // end unless given. Empties the cache.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Does not empty the cache: names already resolved keep their paths.
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    // Search paths, each "" or ending in "/"; relative ones sit under the
    // resource root, which is added at the end unless given. Empties the cache.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    // Duplicates are allowed and the cache is kept, so names already resolved
    // keep their old full paths.
    void addSearchPath(const std::string& path, bool front = false);
    virtual const std::vector<std::string>& getSearchPaths() const;
    // Requested names and the full paths they resolved to.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const {
        return resolvedPathCache_;
    }

    // A folder ending in "/" where the program may write.
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    // Process-wide; nothing acts on it, it is only kept for callers that ask.
    virtual void setNotifyMissingFile(bool notify);
    virtual bool isNotifyMissingFile() const;

    // Property lists to and from values; the base has none and answers empty.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename);
    // The first character is "/".
    virtual bool isAbsolutePath(const std::string& path) const;
    // Relative candidates (search path + path + resolution folder) are tested as
    // they stand, against the working folder. Hits are cached like file lookups.
    virtual bool isDirectoryExist(const std::string& dirPath);
    // Creates every missing folder of the path (mode 0777 before the umask).
    virtual bool createDirectory(const std::string& dirPath);
    // Removes the folder and everything below it, without following symbolic
    // links. The path must end in "/"; "" and anything that is the file-system
    // root are refused. Stops at the first entry that cannot be removed.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Renames folder + oldname to folder + name; the texts are joined as they
    // are, so the folder must end in "/".
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Bytes; 0 for a relative name that does not resolve, -1 when stat fails.
    virtual long getFileSize(const std::string& filepath);

protected:
    FileUtils();

    // Starts with search paths [resource root] and resolution folders [""].
    virtual bool init();

    // The lookup dictionary's value for the name as text, or the name itself.
    virtual std::string getMappedFilename(const std::string& filename) const;
    // Whether a file exists at an absolute path, or in the resources for a
    // relative one.
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // Looks up the name's file part in search path + the name's folder part +
    // resolution folder.
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    // The full path of a file in a folder, or "".
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);
    // As fullPathForFilename, but a result equal to the name itself is "".
    virtual std::string searchFullPathForFilename(const std::string& filename);

    // Reads a whole regular file opened with a reading C mode; null and size 0
    // when it cannot. `terminate` adds a zero byte after the data (not counted).
    static unsigned char* readWholeFile(const std::string& fullPath, const char* mode, bool terminate,
                                        size_t* size);

    ValueMap lookupDictionary_;
    std::vector<std::string> resolutionDirs_;
    std::vector<std::string> searchPaths_;
    // Empty on this platform: relative search paths are bundle folders.
    std::string resourceRoot_;
    std::unordered_map<std::string, std::string> resolvedPathCache_;
    std::string writableFolder_;

    static FileUtils* sharedFileUtils_;

private:
    int holds_ = 0; // main thread
};

} // namespace ember
