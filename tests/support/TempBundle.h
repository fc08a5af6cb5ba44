#pragma once

#include <string>

namespace ember {
class FileUtils;
}

// A throw-away resource bundle in a temporary folder. While it lives, the
// host's main bundle points at it and the file service starts fresh, so each
// test sees search paths [""] and an empty cache.
class TempBundle {
public:
    TempBundle();
    ~TempBundle();
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    // Absolute, no trailing slash. Empty when the folder could not be made.
    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes `bytes` to root/relative, making folders on the way; the absolute
    // path, or "" when it could not be written.
    std::string write(const std::string& relative, const std::string& bytes) const;
    // A fresh folder outside the bundle, removed with it; absolute, ending in "/".
    std::string makeOutsideFolder(const std::string& name) const;

    ember::FileUtils* files() const;

private:
    std::string base_; // holds the bundle and the outside folders
    std::string root_;
    std::string previousRoot_;
};
