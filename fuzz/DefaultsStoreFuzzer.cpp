// The key-value store's file on any bytes, read as the program reads it at
// start: a store that loads must take a new key and come back with it and with
// everything it held; one that does not load must be moved aside, never lost.
#include "fuzz/FuzzDataFolder.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzzdata::setUp()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string preferences = host::DataFolders::preferences();
    fuzzdata::emptyFolder(preferences);
    const std::string path = preferences + "/com.morvane.game.plist";
    if (!fuzzdata::writeFile(path, data, size)) std::abort();

    fuzzdata::restart();
    host::UserDefaults& store = host::UserDefaults::standard();
    if (!store.isDurable()) std::abort(); // a regular file is either read or moved aside
    std::string left;
    const bool loaded = host::readWholeFile(path, left);
    if (loaded && left != std::string(reinterpret_cast<const char*>(data), size)) std::abort();

    // Whatever was read: the cross-type reads of a few likely keys.
    for (const char* key : {"level", "g_first_use", "AppleLanguages", ""}) {
        (void)store.boolForKey(key);
        (void)store.integerForKey(key);
    }
    (void)store.preferredLanguages();

    const bool hadLevel = store.hasObject("level");
    const int64_t level = store.integerForKey("level");
    store.setInteger("fuzz_level", 42);
    const bool saved = store.synchronize();
    fuzzdata::restart();
    host::UserDefaults& again = host::UserDefaults::standard();
    if (saved && again.integerForKey("fuzz_level") != 42) std::abort();
    if (saved && (again.hasObject("level") != hadLevel || again.integerForKey("level") != level))
        std::abort();
    fuzzdata::restart();
    return 0;
}
