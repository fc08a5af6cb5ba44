// Start-up and room changes of the game, headless, Release build.
//
// Start-up: the harness spawns the game (this binary with --title-child: the
// real launch path, AppDelegate and the title, stopped as soon as its first
// frame is finished) and bench/minimal_egl (a pbuffer, one clear, glFinish)
// the same number of times, alternating, and compares the medians of what
// each child reports at its first frame: CPU time since exec (all threads)
// and peak resident memory. The game's runs share one data folder, filled
// by a first run that is reported on its own.
//
// Room change: in this process, a room of the game's kind (background, items,
// the bag) leaves for the next through the game's room change (click, bag
// detached, caches purged, effects stopped, next room made and its textures
// loaded, cross-fade handed to the director) and the next frame is drawn and
// finished. CPU time of the main thread and of the whole process (the
// driver's rasterising threads included), per change.

#include "FirstFrame.h"

#include "app/ios/Program.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "game/AppDelegate.h"
#include "game/Base_Level.h"
#include "game/DaoJu_Pick.h"
#include "game/PropLayer.h"
#include "tests/support/TempFolder.h"

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The one application object, made before main as the program's is.
AppDelegate application;

constexpr double kStartTarget = 1.3;
constexpr double kFrameMs = 1000.0 / 60;

struct Sample {
    double cpuMs = 0;
    double peakMiB = 0;
    double wallMs = 0;
};

double nowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Runs the child to its end; false when it failed or reported nothing.
bool spawnChild(const std::vector<std::string>& args, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const double start = nowMs(CLOCK_MONOTONIC);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    sample.wallMs = nowMs(CLOCK_MONOTONIC) - start;
    long long cpuUs = 0;
    long rssKiB = 0;
    const size_t at = output.find("first-frame ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos ||
        std::sscanf(output.c_str() + at, "first-frame cpu_us=%lld peak_rss_kib=%ld", &cpuUs, &rssKiB) != 2)
        return false;
    sample.cpuMs = static_cast<double>(cpuUs) / 1e3;
    sample.peakMiB = static_cast<double>(rssKiB) / 1024;
    return true;
}

// The game's first frame, then out at once: what follows is not start-up.
int titleChild(const char* dataDir) {
    ProgramOptions options;
    options.headless = true;
    options.dataDir = dataDir;
    options.resourcesDir = MORVANE_BUNDLE_DIR;
    Program program(options);
    std::string error;
    if (!program.launch(&error)) {
        std::fprintf(stderr, "startup: %s\n", error.c_str());
        return 1;
    }
    program.step(1);
    glFinish();
    firstframe::report();
    std::_Exit(0);
}

// A room as the game builds them: a background, items to take, the bag.
class BenchRoom : public Base_Level {
public:
    static BenchRoom* create(bool hall) {
        auto* room = new (std::nothrow) BenchRoom();
        if (room && room->initRoom(hall)) {
            room->autorelease();
            return room;
        }
        delete room;
        return nullptr;
    }

private:
    bool initRoom(bool hall) {
        if (!Layer::init()) return false;
        ember::Sprite* background = ember::Sprite::create(hall ? "1/changjin.png" : "2/cj3.png");
        if (!background) return false;
        const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
        background->setPosition(visible.width / 2, visible.height / 2);
        addChild(background, 0);
        struct Item {
            const char* image;
            int id;
            const char* key;
            float x, y;
        };
        const Item hallItems[] = {{"1/fuzhidtz.png", 1, "l1fu0", 200, 300},
                                  {"1/shuzhidt.png", 3, "l1shuzhi", 600, 420}};
        const Item kitchenItems[] = {{"2/chaidaodt.png", 100, "l2chaidao", 592, 102},
                                     {"2/mantdt1.png", 101, "l2mantou0", 152, 123},
                                     {"2/wandt2.png", 103, "l2wan0", 219, 112}};
        const Item* items = hall ? hallItems : kitchenItems;
        const size_t count = hall ? std::size(hallItems) : std::size(kitchenItems);
        for (size_t i = 0; i < count; ++i) {
            DaoJu_Pick* pick = DaoJu_Pick::create(items[i].image, items[i].id, items[i].key);
            if (!pick) return false;
            pick->setPosition(items[i].x, items[i].y);
            addChild(pick, 11);
        }
        return true;
    }
};

BenchRoom* runningRoom() {
    ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (ember::Node* child : scene->getChildren()) {
        if (auto* room = dynamic_cast<BenchRoom*>(child)) return room;
    }
    return nullptr;
}

int roomChanges(int changes) {
    host::testing::TempFolder data;
    ProgramOptions options;
    options.headless = true;
    options.dataDir = data.path();
    options.resourcesDir = MORVANE_BUNDLE_DIR;
    Program program(options);
    std::string error;
    if (!program.launch(&error)) {
        std::fprintf(stderr, "startup: %s\n", error.c_str());
        return 1;
    }
    program.step(5);
    // From the title into the first bench room, with items in the bag.
    ember::Scene* first = ember::Scene::create();
    first->addChild(BenchRoom::create(true));
    Base_Level::presentRoomScene(first);
    program.step(40);
    if (PropLayer* bag = PropLayer::getBag()) {
        for (int id : {1, 3, 8, 100, 101, 103})
            bag->addProp(ember::Vec2::ZERO, id, false);
    }
    program.step(60);

    // Main-thread CPU of the phases, and of the whole change on the main
    // thread and on every thread.
    std::vector<double> purgeMs;
    std::vector<double> loadMs;
    std::vector<double> frameMs;
    std::vector<double> threadMs;
    std::vector<double> processMs;
    std::vector<double> wallMs;
    bool hall = false;
    for (int i = 0; i < changes + 3; ++i) {
        BenchRoom* room = runningRoom();
        if (!room) {
            std::fprintf(stderr, "startup: no room is running\n");
            return 1;
        }
        double load = 0;
        const bool nextIsHall = hall;
        auto makeRoom = [nextIsHall, &load]() -> ember::Node* {
            const double before = nowMs(CLOCK_THREAD_CPUTIME_ID);
            BenchRoom* next = BenchRoom::create(nextIsHall);
            load = nowMs(CLOCK_THREAD_CPUTIME_ID) - before;
            return next;
        };
        glFinish(); // earlier frames' rasterising is not this change's
        const double thread0 = nowMs(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = nowMs(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = nowMs(CLOCK_MONOTONIC);
        room->changeRoom(makeRoom, false);
        const double thread1 = nowMs(CLOCK_THREAD_CPUTIME_ID);
        program.step(1);
        glFinish();
        // The first three warm the caches the game keeps across rooms.
        if (i >= 3) {
            const double thread2 = nowMs(CLOCK_THREAD_CPUTIME_ID);
            purgeMs.push_back(thread1 - thread0 - load);
            loadMs.push_back(load);
            frameMs.push_back(thread2 - thread1);
            threadMs.push_back(thread2 - thread0);
            processMs.push_back(nowMs(CLOCK_PROCESS_CPUTIME_ID) - process0);
            wallMs.push_back(nowMs(CLOCK_MONOTONIC) - wall0);
        }
        hall = !hall;
        program.step(40); // the fade ends, the old room goes
    }
    std::printf("\nroom change between two rooms (background 1280x540, items, the bag with 6 items), "
                "%d changes:\n",
                changes);
    std::printf("  %-52s %10s %10s\n", "", "median ms", "max ms");
    const struct {
        const char* name;
        const std::vector<double>& values;
    } rows[] = {
        {"click, bag detached, purge, effects stopped (main)", purgeMs},
        {"next room made, its pictures loaded (main)", loadMs},
        {"first frame of the cross-fade, finished (main)", frameMs},
        {"whole change, CPU of the main thread", threadMs},
        {"whole change, CPU of every thread", processMs},
        {"whole change, wall clock", wallMs},
    };
    for (const auto& row : rows)
        std::printf("  %-52s %10.2f %10.2f\n", row.name, median(row.values), maximum(row.values));
    std::printf("  peak resident memory of this process: %.1f MiB\n",
                static_cast<double>(firstframe::statusKiB("VmHWM")) / 1024);
    std::printf("%s: median main-thread CPU of a room change %.2f ms, %s one frame (%.1f ms)\n",
                median(threadMs) <= kFrameMs ? "PASS" : "FAIL", median(threadMs),
                median(threadMs) <= kFrameMs ? "within" : "over", kFrameMs);
    std::printf("%s: median CPU of every thread %.2f ms, %s one frame (%.1f ms)\n",
                median(processMs) <= kFrameMs ? "PASS" : "FAIL", median(processMs),
                median(processMs) <= kFrameMs ? "within" : "over", kFrameMs);
    program.stop();
    return 0;
}

int startups(int runs) {
    host::testing::TempFolder data;
    std::vector<Sample> game;
    std::vector<Sample> minimal;
    // The first start with an empty data folder fills its caches (the linked
    // shader programs); the measured starts share that folder, as a player's
    // later starts do.
    const std::string folder = data / "data";
    Sample first;
    if (!spawnChild({"/proc/self/exe", "--title-child", folder}, first)) {
        std::fprintf(stderr, "startup: a child failed\n");
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        Sample a;
        Sample b;
        if (!spawnChild({"/proc/self/exe", "--title-child", folder}, a) ||
            !spawnChild({MINIMAL_EGL_PATH}, b)) {
            std::fprintf(stderr, "startup: a child failed\n");
            return 1;
        }
        game.push_back(a);
        minimal.push_back(b);
    }
    auto column = [](const std::vector<Sample>& samples, double Sample::*field) {
        std::vector<double> values;
        for (const Sample& s : samples)
            values.push_back(s.*field);
        return values;
    };
    std::printf("start to the first frame, %d runs each (medians; CPU since exec, all threads):\n", runs);
    std::printf("  %-32s %10s %14s %14s\n", "", "CPU ms", "peak RSS MiB", "wall ms (exit)");
    const double gameCpu = median(column(game, &Sample::cpuMs));
    const double minimalCpu = median(column(minimal, &Sample::cpuMs));
    std::printf("  %-32s %10.1f %14.1f %14.1f\n", "game (title)", gameCpu,
                median(column(game, &Sample::peakMiB)), median(column(game, &Sample::wallMs)));
    std::printf("  %-32s %10.1f %14.1f %14.1f\n", "minimal EGL program", minimalCpu,
                median(column(minimal, &Sample::peakMiB)), median(column(minimal, &Sample::wallMs)));
    std::printf("  %-32s %10.1f %14.1f %14.1f   (one run, not in the ratio)\n", "game, empty data folder",
                first.cpuMs, first.peakMiB, first.wallMs);
    const double ratio = minimalCpu > 0 ? gameCpu / minimalCpu : 0;
    std::printf("%s: the title's first frame takes %.2f times the minimal program's CPU (target %.1f)\n",
                ratio <= kStartTarget ? "PASS" : "FAIL", ratio, kStartTarget);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    int changes = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--title-child") == 0 && i + 1 < argc) return titleChild(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--changes") == 0 && i + 1 < argc) {
            changes = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: startup [--runs N] [--changes N]\n");
            return 2;
        }
    }
    if (runs < 1 || changes < 1) {
        std::fprintf(stderr, "usage: startup [--runs N >= 1] [--changes N >= 1]\n");
        return 2;
    }
    int status = startups(runs);
    if (status == 0) status = roomChanges(changes);
    ember::PoolManager::destroyInstance();
    return status;
}
