// The real program, spawned headless: the repository's play-through script
// from the title to the end, and kills with SIGKILL at random instants of
// play, after each of which the saved game must load and still lead to the
// end.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include "host/plist/PropertyList.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const kStoreInDataFolder = "Library/Preferences/com.morvane.game.plist";

// Spawns the program with its output in `log`; answers the process id, or -1.
pid_t spawnProgram(const std::vector<std::string>& options, const std::string& log) {
    std::vector<std::string> args = {MORVANE_EXECUTABLE, "--headless"};
    args.insert(args.end(), options.begin(), options.end());
    return host::testing::startChild(std::move(args), environ, {log});
}

// The exit status, or -1 when the program did not exit normally.
int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// CPU time (user and system, all threads) the process has used so far, in
// milliseconds; -1 once it cannot be read. Work done, unlike the wall clock,
// does not stretch on a busy machine.
int64_t cpuMillisecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces: fields are counted after it.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    if (!(fields >> user >> system)) return -1;
    static const long ticks = sysconf(_SC_CLK_TCK);
    return static_cast<int64_t>((user + system) * 1000 /
                                static_cast<unsigned long long>(ticks > 0 ? ticks : 100));
}

// Whether the ending's picture shows its white notice across the middle.
bool showsTheNotice(const std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    if (image.width != 960 || image.height != 540) return false;
    int white = 0;
    for (int x = 340; x < 620; ++x) {
        const uint8_t* p = &rgb[(270u * image.width + static_cast<unsigned>(x)) * 3];
        white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
    }
    return white > 10;
}

// The saved game as the store on disk holds it.
struct Saved {
    std::map<std::string, int64_t> ints;
    std::map<std::string, bool> bools;

    int count(int id) const {
        auto it = ints.find("pro_" + std::to_string(id));
        const int64_t n = it == ints.end() ? 0 : it->second;
        return n < 0 ? 0 : n > 99 ? 99 : static_cast<int>(n);
    }
    int page() const {
        auto it = ints.find("L2_rili_status");
        return it == ints.end() || it->second < 0 || it->second > 2 ? 0 : static_cast<int>(it->second);
    }
    bool flag(const std::string& key) const {
        auto it = bools.find(key);
        return it != bools.end() && it->second;
    }
};

// False when the store exists but cannot be read as the game's property list.
bool loadSaved(const std::string& dataDir, Saved& saved) {
    saved = Saved();
    const std::string path = dataDir + "/" + kStoreInDataFolder;
    if (access(path.c_str(), F_OK) != 0) return true;
    host::PlistValue root;
    if (!host::readPropertyListFile(path, root)) return false;
    if (root.kind() != host::PlistValue::Kind::Dictionary) return false;
    for (const auto& [key, value] : root.entries()) {
        if (value.kind() == host::PlistValue::Kind::Boolean)
            saved.bools[key] = value.booleanValue();
        else if (value.kind() == host::PlistValue::Kind::Integer)
            saved.ints[key] = value.integerValue();
    }
    return true;
}

// Writes the script that finishes the game from a saved state, as a player
// starting the program again would: from the title, the steps still to do,
// with the bag as it is rebuilt (ids in ascending order) and as it changes.
// False, with the reason, when the saved game has lost something the end
// needs.
class Planner {
public:
    explicit Planner(const Saved& saved) : saved_(saved) {
        for (int id : {1, 2, 3, 4, 5, 8, 100, 101, 102, 103, 104, 200})
            if (saved.count(id) > 0) bag_.push_back({id, saved.count(id)});
    }

    bool plan(std::string* script, std::string* why) {
        const Saved& s = saved_;
        line("tap 480 360");
        line("wait 36");
        // First room.
        if (!s.flag("l1shuzhi")) tapAt(285.2f, 127.7f, 3);
        const bool fireLit = s.flag("l1_have_fire");
        bool bunsLeft = false;
        for (int i = 0; i < 5; ++i)
            bunsLeft = bunsLeft || !s.flag("l2mantou" + std::to_string(i));
        const bool kitchen = !s.flag("l2chaidao") || bunsLeft || !s.flag("l2is_da_mi") ||
                             (!fireLit && (!s.flag("l2mingpai") || s.page() < 2));
        if (kitchen) {
            line("tap 436.87 277");
            line("wait 36");
            closeAdvert();
            if (!s.flag("l2chaidao")) tapAt(592.13f, 438.21f, 100);
            if (!s.flag("l2zhenglong_status")) tapAt(140, 408, 0);
            const float bunX[] = {152.22f, 168.76f, 179.53f, 186, 163.72f};
            const float bunY[] = {416.64f, 416.64f, 403.71f, 412.04f, 403.71f};
            for (int i = 0; i < 5; ++i)
                if (!s.flag("l2mantou" + std::to_string(i))) tapAt(bunX[i], bunY[i], 101);
            if (!fireLit && !s.flag("l2mingpai")) tapAt(125, 320, 2);
            if (!s.flag("l2is_da_mi")) {
                const float bowlX[] = {219.07f, 270, 731};
                const float bowlY[] = {428.15f, 381, 439};
                for (int i = 0; i < 3 && count(103) == 0; ++i)
                    if (!s.flag("l2wan" + std::to_string(i))) tapAt(bowlX[i], bowlY[i], 103);
                if (count(103) > 0) {
                    line("wait 30");
                    select(103);
                    tapAt(389.43f, 375, 0);
                    use(103);
                    add(104);
                }
            }
            if (!fireLit && s.page() < 2) {
                tapAt(648, 196, 0);
                for (int page = s.page(); page < 2; ++page) {
                    line("down 600 196");
                    line("wait 1");
                    line("move 700 196");
                    line("wait 1");
                    line("up 700 196");
                    line("wait 6");
                }
                tapAt(300, 90, 0);
            }
            line("tap 487.18 56");
            line("wait 40");
        }
        if (!fireLit) {
            if (count(2) == 0) return fail(why, "the nameplate is lost");
            select(2);
            tapAt(128.5f, 262.1f, 0);
            use(2);
            line("wait 40");
        }
        const bool burnt = s.flag("l3_cj_haveshao");
        if (!burnt && count(5) == 0) {
            if (count(3) == 0) return fail(why, "the branch is lost");
            if (count(100) == 0) return fail(why, "the machete is lost");
            select(3);
            select(100);
            tapAt(480, 270, 0);
            use(3);
            add(4);
            add(5);
            line("wait 40");
        }
        line("tap 647 269");
        line("wait 36");
        closeAdvert();
        if (!burnt) {
            if (count(5) == 0) return fail(why, "the leaves are lost");
            select(5);
            use(5);
            line("wait 165");
            closeAdvert();
        }
        // Third room.
        const float ghostX[] = {436, 189, 605, 333, 499};
        const float ghostY[] = {145, 160, 228, 266, 365};
        int unfed = 0;
        for (int i = 0; i < 5; ++i)
            unfed += s.flag("l3youhun" + std::to_string(i)) ? 0 : 1;
        if (unfed > count(101)) return fail(why, "too few buns for the ghosts");
        if (unfed > 0) {
            select(101);
            for (int i = 0; i < 5; ++i) {
                if (s.flag("l3youhun" + std::to_string(i))) continue;
                tapAt(ghostX[i], ghostY[i], 0);
                use(101);
            }
            line("wait 40");
        }
        if (count(100) == 0) return fail(why, "the machete is lost");
        select(100);
        tapAt(450, 385, 0);
        line("wait 70");
        closeAdvert();
        line("wait 10");
        line("shot end");
        line("quit");
        *script = text_.str();
        return true;
    }

private:
    struct Held {
        int id;
        int count;
    };

    void line(const std::string& text) { text_ << text << "\n"; }
    void closeAdvert() {
        line("tap 480 480");
        line("wait 6");
    }
    // A tap and, for an item, its arrival in the bag.
    void tapAt(float x, float y, int id) {
        text_ << "tap " << x << " " << y << "\n";
        line("wait 6");
        if (id) add(id);
    }
    int slotOf(int id) const {
        for (size_t k = 0; k < bag_.size(); ++k)
            if (bag_[k].id == id) return static_cast<int>(k);
        return -1;
    }
    int count(int id) const {
        const int k = slotOf(id);
        return k < 0 ? 0 : bag_[static_cast<size_t>(k)].count;
    }
    void add(int id) {
        const int k = slotOf(id);
        if (k >= 0)
            ++bag_[static_cast<size_t>(k)].count;
        else
            bag_.push_back({id, 1});
    }
    void use(int id) {
        const int k = slotOf(id);
        if (k < 0) return;
        if (--bag_[static_cast<size_t>(k)].count > 0) return;
        bag_.erase(bag_.begin() + k);
        if (selected_ == id) selected_ = 0;
    }
    // Taps the item's slot unless it is selected already (a tap would
    // unselect it).
    void select(int id) {
        if (selected_ == id) return;
        const int k = slotOf(id);
        text_ << "tap " << 880 - 66 * (k / 5) << " " << 540 - (468 - 66 * (k % 5)) << "\n";
        line("wait 8");
        selected_ = id;
    }
    bool fail(std::string* why, const char* reason) {
        *why = reason;
        return false;
    }

    const Saved& saved_;
    std::vector<Held> bag_;
    int selected_ = 0;
    std::ostringstream text_;
};

TEST(PlayThroughTest, TheRepositoryScriptPlaysFromTheTitleToTheEnd) {
    host::testing::TempFolder folder;
    const pid_t pid = spawnProgram({"--script", std::string(MORVANE_SOURCE_DIR) + "/scripts/play-through.txt",
                                    "--shots", folder / "shots", "--data-dir", folder / "data"},
                                   folder / "output.txt");
    ASSERT_GT(pid, 0);
    const int status = waitFor(pid);
    const std::string output = readText(folder / "output.txt");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    for (const char* shot :
         {"01-title", "02-first-room", "03-kitchen", "04-branch-close-up", "05-first-room-fire", "06-story",
          "07-story-fire", "08-third-room", "09-door-opening", "10-last-room"})
        EXPECT_EQ(access((folder / "shots/" + shot + ".png").c_str(), R_OK), 0) << shot;
    EXPECT_TRUE(showsTheNotice(folder / "shots/10-last-room.png"));

    Saved saved;
    ASSERT_TRUE(loadSaved(folder / "data", saved));
    for (const char* key :
         {"l1shuzhi", "l2chaidao", "l2zhenglong_status", "l2mingpai", "l2is_da_mi", "l1_have_fire",
          "l3_cj_haveshao", "l3youhun0", "l3youhun1", "l3youhun2", "l3youhun3", "l3youhun4"})
        EXPECT_TRUE(saved.flag(key)) << key;
    EXPECT_EQ(saved.page(), 2);
    EXPECT_EQ(saved.count(101), 0);
    EXPECT_EQ(saved.count(100), 1);
    EXPECT_EQ(saved.count(4), 1);
    EXPECT_EQ(saved.count(104), 1);
}

// The program quits inside room changes, where the transition holds what it
// takes over with actions still running: the next room, which the cross-fade
// entered (the third room's ghosts drifting, an item's name popping up or its
// icon flying into the bag), and the room it leaves. Along the play-through:
// mid-fade in each room change, and the kitchen's on the frame it is asked
// for and on its last; and two short plays that leave the first room with
// the bag still busy. Every quit must be clean: status 0 and, in a sanitizer
// build, no report (LeakSanitizer's included).
TEST(PlayThroughTest, QuittingAnywhereInRoomChangesLeavesNothingBehind) {
    host::testing::TempFolder folder;
    const std::string playThrough = std::string(MORVANE_SOURCE_DIR) + "/scripts/play-through.txt";
    const std::string start = "wait 10\ntap 480 360\nwait 45\n";
    std::ofstream(folder / "name.txt") << start << "tap 843 324\nwait 30\ntap 880 72\nwait 5\n"
                                       << "tap 436.87 277\nwait 5\nquit\n";
    std::ofstream(folder / "icon.txt") << start << "tap 285.2 127.7\nwait 3\ntap 436.87 277\nwait 12\nquit\n";
    struct Quit {
        std::string script;
        int frames; // 0: the script quits
        std::string what;
    };
    std::vector<Quit> quits;
    // The play-through's room changes switch in at frames 14, 80, 367, 577,
    // 765 and 999; each cross-fade runs until 32 frames later. The longest
    // runs start first, so the last to start are short.
    for (int frames : {1015, 780, 590, 382, 111, 90, 79, 30})
        quits.push_back({playThrough, frames, "the play-through quit after frame " + std::to_string(frames)});
    quits.push_back({folder / "name.txt", 0, "an item's name showing as the kitchen fades in"});
    quits.push_back({folder / "icon.txt", 0, "an item flying into the bag as the kitchen fades in"});

    struct Outcome {
        int status = -1;
        std::string output;
    };
    std::vector<Outcome> outcomes(quits.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k = next++; k < quits.size(); k = next++) {
            const std::string name = std::to_string(k);
            std::vector<std::string> options = {"--script", quits[k].script, "--data-dir",
                                                folder / ("data-" + name)};
            if (quits[k].frames > 0)
                options.insert(options.end(), {"--frames", std::to_string(quits[k].frames)});
            const std::string log = folder / ("output-" + name + ".txt");
            const pid_t pid = spawnProgram(options, log);
            outcomes[k].status = pid > 0 ? waitFor(pid) : -1;
            outcomes[k].output = readText(log);
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back(worker);
    for (std::thread& thread : threads)
        thread.join();

    for (size_t k = 0; k < quits.size(); ++k) {
        const Outcome& outcome = outcomes[k];
        const bool reported = outcome.output.find("ERROR") != std::string::npos;
        EXPECT_TRUE(outcome.status == 0 && !reported)
            << quits[k].what << ": status " << outcome.status << "\n"
            << outcome.output;
    }
}

// Identity of the store file: a new one after every write (written aside,
// then renamed over the old one).
struct StoreStamp {
    ino_t inode = 0;
    int64_t nanoseconds = 0;
    bool operator!=(const StoreStamp& other) const {
        return inode != other.inode || nanoseconds != other.nanoseconds;
    }
};

StoreStamp stampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return StoreStamp();
    return {info.st_ino, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Kills land anywhere in play: at start, in a room change, an advert, and
// (most often) within a moment of a store write. After each the store must
// load (never set aside as damaged) and must still hold what the end needs
// (the planner finds the way); the program then runs on from the killed
// state with the steps still to do, and is killed again. A chain ends with a
// run that is not killed and must reach the closing notice; a run that
// reaches it on its own starts a fresh game. Four chains of 13 kills, each
// from a seed of its own, are four cases (ctest runs them side by side).
// The instants are counted in the program's own CPU time, so a busy machine
// moves them no further into play than an idle one, and nothing here waits
// on the wall clock: ctest's time-out for this test bounds it.
class KillChainTest : public ::testing::TestWithParam<int> {};

TEST_P(KillChainTest, KillsAtRandomInstantsAlwaysLeaveAGameThatLoadsAndCanBeFinished) {
    constexpr int kKillsPerChain = 13;
    const int c = GetParam();
    unsigned seed = 20261215;
    if (const char* fixed = std::getenv("MORVANE_KILL_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    std::printf("kill test seed %u (MORVANE_KILL_SEED=%u repeats it)\n", seed, seed);
    std::fflush(stdout);

    host::testing::TempFolder folder;
    struct Result {
        int kills = 0;
        int finishes = 0;
        std::vector<std::string> failures;
        std::string progress; // saved keys after each kill, to see where kills land
    };
    Result result;
    [&] {
        std::mt19937 random(seed + static_cast<unsigned>(c));
        std::uniform_int_distribution<int> writesToWait(0, 1);
        // CPU milliseconds. The sanitized program spends about 3 s starting
        // (bundle, shaders) and 20 ms a frame after that.
        std::uniform_int_distribution<int> afterWriteMs(0, 400);
        // Without a write to wait for, from the spawn: from the start-up to
        // the first moments of play.
        std::uniform_int_distribution<int> afterSpawnMs(500, 6000);
        const std::string base = folder / ("chain" + std::to_string(c));
        mkdir(base.c_str(), 0700);
        for (int run = 0;; ++run) {
            const std::string data = base + "/data" + std::to_string(result.finishes);
            const std::string store = data + "/" + kStoreInDataFolder;
            const std::string where = "chain " + std::to_string(c) + " run " + std::to_string(run);
            Saved saved;
            if (!loadSaved(data, saved)) {
                result.failures.push_back(where + ": the store does not load");
                return;
            }
            for (const std::string& name : namesIn(data + "/Library/Preferences")) {
                if (name.find(".corrupt-") != std::string::npos) {
                    result.failures.push_back(where + ": the store was set aside as damaged: " + name);
                    return;
                }
            }
            std::string script;
            std::string why;
            if (!Planner(saved).plan(&script, &why)) {
                result.failures.push_back(where + ": the game cannot be finished: " + why);
                return;
            }
            const std::string scriptPath = base + "/script" + std::to_string(run) + ".txt";
            std::ofstream(scriptPath) << script;
            const std::string shots = base + "/shots" + std::to_string(run);
            const std::string log = base + "/log" + std::to_string(run) + ".txt";
            const bool last = result.kills == kKillsPerChain;
            const pid_t pid =
                spawnProgram({"--script", scriptPath, "--shots", shots, "--data-dir", data}, log);
            if (pid <= 0) {
                result.failures.push_back(where + ": could not start the program");
                return;
            }
            bool exited = last;
            if (!last) {
                const int writes = writesToWait(random);
                // Drawn up front, so the seed alone decides every instant.
                const int64_t spawnDelay = afterSpawnMs(random);
                const int64_t writeDelay = afterWriteMs(random);
                // Waiting for a write, only a run that ends on its own ends the wait.
                int64_t deadline = writes == 0 ? spawnDelay : INT64_MAX;
                StoreStamp stamp = stampOf(store);
                int seen = 0;
                int status = 0;
                for (;;) {
                    if (waitpid(pid, &status, WNOHANG) == pid) {
                        exited = true;
                        break;
                    }
                    const int64_t used = cpuMillisecondsOf(pid);
                    if (used >= deadline) break;
                    const StoreStamp now = stampOf(store);
                    if (now != stamp) {
                        stamp = now;
                        if (++seen == writes) deadline = used + writeDelay;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                if (!exited) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    ++result.kills;
                    Saved after;
                    loadSaved(data, after);
                    result.progress += std::to_string(after.ints.size() + after.bools.size()) + " ";
                    continue;
                }
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    result.failures.push_back(where + ": the program failed\n" + readText(log));
                    return;
                }
            }
            // Not killed: it must have played to the end.
            const int status = last ? waitFor(pid) : 0;
            if (status != 0 || !showsTheNotice(shots + "/end.png")) {
                result.failures.push_back(where +
                                          ": the game did not reach its end from the killed state (status " +
                                          std::to_string(status) + ")\n" + script + "\n" + readText(log));
                return;
            }
            ++result.finishes;
            result.progress += "| ";
            if (last) return;
        }
    }();

    std::printf("saved keys after each kill (| the end reached): %s\n", result.progress.c_str());
    for (const std::string& failure : result.failures)
        ADD_FAILURE() << failure;
    EXPECT_GE(result.finishes, 1);
    EXPECT_EQ(result.kills, kKillsPerChain);
}

INSTANTIATE_TEST_SUITE_P(FourChains, KillChainTest, ::testing::Range(0, 4));

} // namespace
