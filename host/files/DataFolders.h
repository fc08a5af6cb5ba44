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
        Ready,  // set up, and held unless holdFailed()
        InUse,  // another process holds the folder
        Failed, // as setUp's false
    };
    // setUp for the program, which owns its data: the chosen root is held for
    // the process's life by an advisory lock on the folder itself, taken before
    // anything below the root is made or read; nothing in the folder can lose
    // or redirect it. InUse when another process holds it: nothing is then made
    // or changed, the previous root is kept, and *root (when given) names the
    // folder. The folder this process holds is never refused to it, however it
    // is spelled ("root/.", a symbolic link to it). A folder that cannot be
    // locked (one this user may not read, a file system without locks) is set
    // up unheld, said on stderr with the cause, and holdFailed() then says so.
    // The lock goes when the root changes, at a reset of the process state, and
    // with the process (the kernel drops it, after a kill too).
    static Claim setUpHeld(const std::string& dataDirOption = "", std::string* root = nullptr);
    // For a root set up by setUpHeld: holds as well, for as long as the root,
    // the folder `folder` is open on (also only as a path), one that files of
    // the data are really written in: a folder below the root, or one a
    // symbolic link leads to, so that two copies never write one file. Ready
    // when it is held, also by this process already, and after setUp, which
    // holds nothing; InUse when another process holds it (nothing is
    // changed). One that cannot be locked is said on stderr with the cause
    // (`name` names it) and left unheld, and holdFailed() then says so.
    static Claim holdAlso(int folder, const std::string& name);
    // Whether this process holds the current root.
    static bool isHeld();
    // Whether the current root, or a folder held with it, was set up by
    // setUpHeld and could not be held: another copy of the game started on it
    // would not be noticed, which the player should be told. False after
    // setUp, which never holds.
    static bool holdFailed();
    // The current root, open (for reading, or only as a path where it may not
    // be read) from the set-up to the next; -1 before. Files of the saved game
    // are reached from it, so they stay in the folder that was set up and
    // held, whatever is later done to its name: deleted, writes to it fail;
    // renamed, they follow it; replaced or re-pointed by a link, the folder
    // now at the path is never touched.
    static int rootDescriptor();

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
