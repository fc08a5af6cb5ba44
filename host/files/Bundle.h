#pragma once

#include <string>

namespace host {

// The application's read-only resource folder, as the phone's main bundle.
// Main thread only.
class Bundle {
public:
    static Bundle& main();

    // Absolute folder of the read-only resources. The program sets it from --resources or
    // the MORVANE_RESOURCES environment variable; by default "<folder of the executable>/bundle".
    // Before setRoot is called, and after a reset of the process state, an absolute
    // MORVANE_RESOURCES already counts.
    void setRoot(const std::string& absoluteFolder);
    const std::string& root() const;

    // Absolute path of `file` inside `folder` (relative to the root; "" is the root, a
    // trailing "/" optional), or "" when there is no such file. Case-sensitive. Never
    // leaves the root ("..", absolute parts: ""). Only regular files are found: a folder
    // handed to a whole-file reader would be read as garbage.
    std::string pathForResource(const std::string& file, const std::string& folder) const;

private:
    Bundle();
    // The process state's entry: the root a new process starts with.
    static void restoreFirstState();

    std::string root_;
};

// True for an existing file or folder at an absolute path. Relative paths are false:
// they would depend on the working folder.
bool pathExists(const std::string& absolutePath);

// "<folder of the running executable>", or "" when /proc cannot tell.
std::string executableFolder();

} // namespace host
