#pragma once

#include "ember/foundation/files/FileUtils.h"

namespace host {
class Bundle;
class PlistValue;
} // namespace host

namespace ember {

// The file service over the host: relative names are looked up in the
// application's resource bundle, absolute ones on disk; property lists are XML.
class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    // The folder set with setWritablePath, else the Documents folder with a
    // final "/"; "" while the data folders are not set up, so that nothing is
    // ever written relative to the file-system root.
    std::string getWritablePath() const override;

    // Property lists whose root is not a dictionary (or an array, for the
    // vector form) give an empty result. Dates and data are dropped.
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    // Written atomically; the real result. NONE, BYTE and INT_KEY_MAP values
    // are left out; a text that is not UTF-8 fails the whole write and leaves
    // the old file as it was.
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;

    // Property-list nodes to values: integers give INTEGER (cut to 32 bits),
    // single-precision reals FLOAT, other reals DOUBLE, booleans BOOLEAN.
    static ValueMap valueMapFromPlist(const host::PlistValue& dictionary);
    static ValueVector valueVectorFromPlist(const host::PlistValue& array);
    // Values to a property-list dictionary; keys come out sorted so that the
    // same map always gives the same file.
    static host::PlistValue plistFromValueMap(const ValueMap& map);

protected:
    // Absolute paths by an existence test on disk (files and folders), relative
    // ones as files of the bundle: "images/a.png" is a.png in the bundle folder
    // "images/".
    bool isFileExistInternal(const std::string& filePath) const override;
    // Absolute folders are joined to the name as they are (search paths always
    // end in "/"); relative folders are bundle folders.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override;

private:
    // Not owned: the process-wide main bundle.
    const host::Bundle* bundle_;
};

} // namespace ember
