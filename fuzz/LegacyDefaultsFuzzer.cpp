// The legacy "UserDefault.xml" on any bytes, migrated as the game's reads and
// writes migrate it: never a crash, and a value the game wrote always wins over
// whatever the legacy file says.
#include "ember/foundation/config/UserDefault.h"
#include "fuzz/FuzzDataFolder.h"
#include "host/defaults/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzzdata::setUp()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdata::emptyFolder(host::DataFolders::preferences());
    fuzzdata::emptyFolder(host::DataFolders::caches());
    if (!fuzzdata::writeFile(host::DataFolders::caches() + "/UserDefault.xml", data, size)) std::abort();
    fuzzdata::restart();
    ember::UserDefault* defaults = ember::UserDefault::getInstance();
    if (!defaults) std::abort();

    // Keys a small legacy file is likely to name.
    (void)defaults->getIntegerForKey("level", -1);
    (void)defaults->getBoolForKey("g_first_use", true);
    (void)defaults->getIntegerForKey("a");
    defaults->setIntegerForKey("k", 7);
    if (defaults->getIntegerForKey("k") != 7) std::abort();
    defaults->setBoolForKey("b", true);
    if (!defaults->getBoolForKey("b")) std::abort();
    defaults->flush();
    if (defaults->getIntegerForKey("k") != 7) std::abort();
    (void)ember::UserDefault::legacyFileExists();
    fuzzdata::restart();
    return 0;
}
