// The headless program left running: the real launch path with the game's
// title, stepped on the virtual 60 Hz clock for many frames, with the process's
// resident memory sampled along the way. Memory must level off: the peak may
// stay at most 10% above the figure after the first 100 frames. Run from a
// Release build; see the README.

#include "game/AppDelegate.h"
#include "app/ios/Program.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The one application object, made before main as the program's is.
AppDelegate application;

// Resident set size in KiB, from /proc/self/status ("VmRSS" or "VmHWM").
long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    long frames = 100000;
    long every = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--every") == 0) every = std::atol(argv[i + 1]);
    }
    if (frames < 100 || every < 1) {
        std::fprintf(stderr, "usage: soak [--frames N >= 100] [--every N]\n");
        return 2;
    }
    host::testing::TempFolder folder;
    if (folder.path().empty()) return 1;
    int status = 0;
    {
        ProgramOptions options;
        options.headless = true;
        options.dataDir = folder.path();
        options.resourcesDir = MORVANE_BUNDLE_DIR;
        Program program(options);
        std::string error;
        if (!program.launch(&error)) {
            std::fprintf(stderr, "soak: %s\n", error.c_str());
            return 1;
        }
        // A tap a second on the music toggle keeps the title changing: its
        // images are remade and the music paused and resumed.
        long rssAt100 = 0;
        long peak = 0;
        std::printf("%10s %12s\n", "frame", "RSS (KiB)");
        for (long frame = 1; frame <= frames; ++frame) {
            if (frame % 60 == 0) program.press(870, 40);
            if (frame % 60 == 1) program.release(870, 40);
            program.step(1);
            if (frame < 100) continue;
            const long rss = statusKiB("VmRSS");
            if (frame == 100) rssAt100 = rss;
            if (rss > peak) peak = rss;
            if (frame == 100 || frame % every == 0) {
                std::printf("%10ld %12ld\n", frame, rss);
                std::fflush(stdout);
            }
        }
        const long highWater = statusKiB("VmHWM");
        const double ratio = rssAt100 > 0 ? static_cast<double>(peak) / static_cast<double>(rssAt100) : 0.0;
        std::printf("after 100 frames: %ld KiB; peak sampled after it: %ld KiB (%.3f x); "
                    "high-water mark of the run: %ld KiB\n",
                    rssAt100, peak, ratio, highWater);
        std::printf("%s: peak memory within 10%% of the memory after 100 frames\n",
                    ratio > 0.0 && ratio <= 1.10 ? "PASS" : "FAIL");
        status = ratio > 0.0 && ratio <= 1.10 ? 0 : 1;
        program.stop();
    }
    ember::PoolManager::destroyInstance();
    return status;
}
