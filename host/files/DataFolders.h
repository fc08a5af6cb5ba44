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
