#pragma once

#include <string>

namespace host {

// The writable data folder, laid out like the phone's application sandbox:
// Documents/, Library/Caches/, Library/Preferences/. Main thread only.
class DataFolders {
public:
    // Chooses the data root: the given folder when not empty, else $XDG_DATA_HOME/morvane,
    // else $HOME/.local/share/morvane; creates Documents/, Library/Caches/ and
    // Library/Preferences/ under it. False (and a message on stderr) when it cannot; the
    // previous root is then kept. May be called again (tests point it at temporary folders);
    // a reset of the process state leaves none chosen.
    static bool setUp(const std::string& dataDirOption = "");

    enum class Claim {
        Ready,  // set up and held (isHeld() says whether the lock could be taken)
        InUse,  // another process holds the folder
        Failed, // as setUp's false
    };
    // setUp for the program, which owns its data: the chosen root is held for
    // the process's life by an advisory lock on <root>/.lock, taken before
    // anything below the root is made or read. InUse when another process holds
    // it: nothing is then made or changed, the previous root is kept, and *root
    // (when given) names the folder. A folder that cannot be locked (read-only,
    // a file system without locks) is set up unheld, said on stderr. The lock
    // goes when the root changes, at a reset of the process state, and with the
    // process (the kernel drops it, after a kill too).
    static Claim setUpHeld(const std::string& dataDirOption = "", std::string* root = nullptr);
    // Whether this process holds the current root's lock.
    static bool isHeld();

    // "" until setUp succeeded; every folder below is then "" as well, so nothing is
    // ever written relative to the file-system root.
    static const std::string& root();
    static std::string documents();   // absolute, no trailing slash
    static std::string caches();      // .../Library/Caches
    static std::string preferences(); // .../Library/Preferences
};

// Creates `absoluteFolder` and any missing parents (mode 0700, as XDG asks of data
// folders). True when it exists as a folder afterwards.
bool makeFolders(const std::string& absoluteFolder);

} // namespace host
