// The headless program left running: the real launch path, stepped on the
// virtual 60 Hz clock for many frames, with the process's resident memory
// sampled along the way. Two walks:
//
//   soak [--frames N] [--every N]           the title, its music toggled
//   soak --rooms [--frames N] [--every N]   title, hall, kitchen, hall, title...
//
// On the title the peak may stay at most 10% above the memory after the
// first 100 frames. Walking the rooms, the memory after the last frame may
// be at most 5% above the memory after frame 10,000 (the first rooms' start
// is behind it by then). Run from a Release build; see the README.

#include "game/AppDelegate.h"
#include "app/ios/Program.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "tests/support/TempFolder.h"

#include <malloc.h>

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

// Bytes the heap holds for live allocations (mapped ones included).
long liveHeapKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// One round of the rooms, as a player walks it: start, the hall's kitchen
// door (its exit shows a full-screen advert, closed by a tap anywhere), the
// kitchen's back button, the hall's back button to the title. Each step is
// a tap after so many frames; a room change cross-fades for 30.
struct Step {
    float x, y;
    long framesBefore;
};
constexpr Step kRound[] = {
    {480.0f, 360.0f, 45},  // title: start
    {436.87f, 277.0f, 45}, // hall: the kitchen door
    {480.0f, 480.0f, 45},  // the advert, closed
    {487.18f, 56.0f, 10},  // kitchen: back
    {487.18f, 56.0f, 50},  // hall: back to the title
};
// 200 frames a round: frame 10,000 and the last frame of a run of a
// multiple of 200 frames fall at the same point of a round.
constexpr size_t kAdvertStep = 2;

} // namespace

int main(int argc, char** argv) {
    long frames = 100000;
    long every = 1000;
    bool rooms = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rooms") == 0) {
            rooms = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atol(argv[++i]);
        } else if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
            every = std::atol(argv[++i]);
        } else {
            frames = 0;
        }
    }
    const long baseFrame = rooms ? 10000 : 100;
    if (frames < baseFrame || every < 1) {
        std::fprintf(stderr,
                     "usage: soak [--rooms] [--frames N >= 100, with --rooms >= 10000] [--every N]\n");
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
        long rssAtBase = 0;
        long peak = 0;
        long rss = 0;
        size_t step = 0;
        long stepFrame = 0;
        long roomChanges = 0;
        // A room change enters two scenes: the cross-fade, then the room.
        const ember::Scene* lastScene = nullptr;
        long scenesEntered = 0;
        std::printf("%10s %12s %16s\n", "frame", "RSS (KiB)", "live heap (KiB)");
        for (long frame = 1; frame <= frames; ++frame) {
            if (rooms) {
                const Step& next = kRound[step];
                if (frame == stepFrame + next.framesBefore) {
                    program.press(next.x, next.y);
                } else if (frame == stepFrame + next.framesBefore + 1) {
                    program.release(next.x, next.y);
                    stepFrame = frame;
                    if (step != kAdvertStep) ++roomChanges;
                    step = (step + 1) % (sizeof(kRound) / sizeof(kRound[0]));
                }
            } else {
                // A tap a second on the music toggle keeps the title
                // changing: its images are remade and the music paused and
                // resumed.
                if (frame % 60 == 0) program.press(870, 40);
                if (frame % 60 == 1) program.release(870, 40);
            }
            program.step(1);
            ember::Scene* running = ember::Director::getInstance()->getRunningScene();
            if (running != lastScene) {
                lastScene = running;
                ++scenesEntered;
            }
            if (frame < baseFrame && frame != 100) continue;
            rss = statusKiB("VmRSS");
            if (frame == baseFrame) rssAtBase = rss;
            if (frame >= baseFrame && rss > peak) peak = rss;
            if (frame == 100 || frame == baseFrame || frame % every == 0 || frame == frames) {
                std::printf("%10ld %12ld %16ld\n", frame, rss, liveHeapKiB());
                std::fflush(stdout);
            }
        }
        const long highWater = statusKiB("VmHWM");
        if (rooms) {
            const double ratio =
                rssAtBase > 0 ? static_cast<double>(rss) / static_cast<double>(rssAtBase) : 0.0;
            std::printf("%ld room changes tapped, %ld scenes entered; after %ld frames: %ld KiB; after %ld "
                        "frames: %ld KiB (%.3f x); "
                        "peak sampled from frame %ld: %ld KiB; high-water mark of the run: %ld KiB\n",
                        roomChanges, scenesEntered, baseFrame, rssAtBase, frames, rss, ratio, baseFrame, peak,
                        highWater);
            status = ratio > 0.0 && ratio <= 1.05 ? 0 : 1;
            std::printf("%s: memory after the last frame within 5%% of the memory after frame %ld\n",
                        status == 0 ? "PASS" : "FAIL", baseFrame);
        } else {
            const double ratio =
                rssAtBase > 0 ? static_cast<double>(peak) / static_cast<double>(rssAtBase) : 0.0;
            std::printf("after 100 frames: %ld KiB; peak sampled after it: %ld KiB (%.3f x); "
                        "high-water mark of the run: %ld KiB\n",
                        rssAtBase, peak, ratio, highWater);
            status = ratio > 0.0 && ratio <= 1.10 ? 0 : 1;
            std::printf("%s: peak memory within 10%% of the memory after 100 frames\n",
                        status == 0 ? "PASS" : "FAIL");
        }
        program.stop();
    }
    ember::PoolManager::destroyInstance();
    return status;
}
