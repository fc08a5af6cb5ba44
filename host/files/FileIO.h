#pragma once

#include <cstddef>
#include <string>

namespace host {

// The ...At forms take a relative path from an open folder, as openat does
// (AT_FDCWD: the current folder); a plain form is its ...At form from AT_FDCWD. Files reached that way
// stay in that folder whatever later happens to its name: deleted, the writes
// fail; renamed, they follow it; replaced, the new folder is never touched.

// Opens a folder to reach the files below it: for reading where the user may
// read it, else only as a path, which still reaches them. -1 (errno set) when
// it is no folder or cannot be reached.
int openFolderAt(int base, const std::string& path);

// Reads a regular file to its end (never trusting a size read up front). False for a
// missing file, a folder or a read error; `bytes` is then empty and *error (when
// given) holds the errno value, EINVAL for something that is not a regular file.
bool readWholeFile(const std::string& path, std::string& bytes, int* error = nullptr);
bool readWholeFileAt(int folder, const std::string& path, std::string& bytes, int* error = nullptr);

// What an atomic write achieved, beyond its yes or no.
struct WriteStatus {
    // errno value of the first failure; 0 when everything went through.
    int error = 0;
    // The new content is in place but the folder could not be synced, so the rename
    // may not survive a power cut (`error` says why).
    bool folderNotSynced = false;
};

// Temporary file in the same folder, write, fsync, rename over the target, fsync the
// folder. True once the new content is in place under `path` (even when the folder
// sync then failed: see WriteStatus). On false the old file is untouched and no
// temporary file is left behind.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         WriteStatus* status = nullptr);
bool writeFileAtomicallyAt(int folder, const std::string& path, const void* bytes, size_t size,
                           WriteStatus* status = nullptr);

// Removes the file and syncs its folder, so the removal survives a power cut. True
// when the file is gone (also when it was not there); else *error (when given) holds
// the errno value.
bool removeFileDurablyAt(int folder, const std::string& path, int* error = nullptr);

// Removes the temporary files of writeFileAtomically for `path` that a process killed
// mid-write left behind ("<path>.tmp.<pid>.<n>" whose process is gone). Returns how
// many went.
int removeStaleTemporaryFilesAt(int folder, const std::string& path);
// The same for every file of `folder`, whatever its target.
int removeStaleTemporaryFilesIn(const std::string& folder);

} // namespace host
