#include "tests/app/AppTestSupport.h"
#include "app/ios/ProgramOptions.h"
#include "tools/assetgen/ResourceTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SwapHold.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using host::testing::ChildFiles;
using host::testing::ChildRun;
using host::testing::XvfbServer;

// A run ends in seconds; the patience is only a guard against a hang.
constexpr std::chrono::minutes kRunPatience{5};

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts args[0] (found on PATH) with its output in `files`, in this
// process's environment without DISPLAY and WAYLAND_DISPLAY (so it finds a
// display only when `set` names one) and with `set` ("NAME=value"). -1 when
// it cannot be started.
pid_t startProgram(std::vector<std::string> args, const ChildFiles& files,
                   const std::vector<std::string>& set = {}) {
    host::testing::ChildEnvironment environment(set, {"DISPLAY", "WAYLAND_DISPLAY"});
    return host::testing::startChild(std::move(args), environment.envp(), files);
}

// Runs a child as startProgram does and waits for its end (killed after
// kRunPatience).
ChildRun runProgram(std::vector<std::string> args, const ChildFiles& files,
                    const std::vector<std::string>& set = {}) {
    host::testing::ChildEnvironment environment(set, {"DISPLAY", "WAYLAND_DISPLAY"});
    return host::testing::runChild(std::move(args), environment.envp(), files, kRunPatience);
}

// Whether the process has handlers for both SIGINT and SIGTERM (its
// /proc status lists the caught signals as a hexadecimal mask).
bool catchesStopSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 7, "SigCgt:") != 0) continue;
        const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        const unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
        return (mask & wanted) == wanted;
    }
    return false;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The program runs the game: its title, then the advert that the title's
// reset item shows, whose panel is one flat colour over the screen's centre.
// Window points, origin top-left.
constexpr int kSpeakerX = 870; // the music toggle, showing the speaker on
constexpr int kSpeakerY = 40;
const char* const kTapReset = "tap 870 460\n";
constexpr int kResetX = 870; // where kTapReset taps
constexpr int kResetY = 460;
constexpr uint32_t kAdvertPanel = 0xECE8D6;

uint32_t speakerOnColour() {
    const assetgen::ImageEntry* speaker = assetgen::findImage("UI/sy.png");
    return speaker ? speaker->colour : 0;
}

// How many times `part` occurs in `text`.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ExecutableTest : public ::testing::Test {
protected:
    ChildRun run(std::vector<std::string> args) {
        args.insert(args.begin(), MORVANE_EXECUTABLE);
        return runProgram(args, {folder_ / "output.txt"});
    }
    // The bundle beside the program, copied to `name` in the temporary folder;
    // its full path.
    std::string copyBundle(const std::string& name) {
        const std::string copy = folder_ / name;
        std::error_code error;
        std::filesystem::copy(std::filesystem::path(MORVANE_EXECUTABLE).parent_path() / "bundle", copy,
                              std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << error.message();
        // As the program names it: with every link resolved.
        return std::filesystem::canonical(copy, error).string();
    }
    host::testing::TempFolder folder_;
};

TEST_F(ExecutableTest, HelpListsTheOptions) {
    const ChildRun result = run({"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* option : {"--headless", "--frames", "--script", "--shots", "--data-dir", "--resources",
                               "--stats", "--verbose"})
        EXPECT_NE(result.output.find(option), std::string::npos) << option;
    EXPECT_NE(result.output.find("3 when the connection to the display was lost"), std::string::npos)
        << result.output;
}

// Standard error is the device's console here: the engine's log lines go
// there with the program's own, and standard output carries only the help.
TEST_F(ExecutableTest, EveryDiagnosticGoesToStandardErrorAndTheHelpToStandardOutput) {
    ASSERT_EQ(mkdir((folder_ / "empty").c_str(), 0700), 0);
    const ChildRun run = runProgram({MORVANE_EXECUTABLE, "--headless", "--frames", "3", "--resources",
                                     folder_ / "empty", "--data-dir", folder_ / "data"},
                                    {folder_ / "out.txt", folder_ / "err.txt"});
    EXPECT_EQ(run.output, "");
    // The title's cover is not in an empty bundle: the engine says so.
    EXPECT_NE(run.errors.find("cannot load UI/fengmian.png"), std::string::npos) << run.errors;

    const ChildRun help =
        runProgram({MORVANE_EXECUTABLE, "--help"}, {folder_ / "out.txt", folder_ / "err.txt"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output, programUsage());
    EXPECT_EQ(help.errors, "");
}

TEST_F(ExecutableTest, BadOptionsAndScriptLinesExitWithStatusTwo) {
    writeText(folder_ / "bad.txt", "wait 1\ntap 10\n");
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames"}, "--frames"},
        {{"--headless", "--script", folder_ / "bad.txt"}, "line 2"},
        {{"--headless", "--script", folder_ / "missing.txt"}, "missing.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        const ChildRun result = run(c.args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.output.find(c.mentions), std::string::npos) << result.output;
    }
}

// Bad folder values are bad input, like a bad option: status 2.
TEST_F(ExecutableTest, BadFolderValuesExitWithStatusTwo) {
    writeText(folder_ / "file", "a file, not a folder");
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--resources", folder_ / "missing"}, "resources folder"},
        {{"--resources", folder_ / "missing"}, "does not exist"},
        {{"--resources", folder_ / "file"}, "is not a folder"},
        {{"--resources", folder_ / "file/bundle"}, "cannot be read (Not a directory)"},
        {{"--data-dir", folder_ / "file"}, "data folder"},
        {{"--shots", folder_ / "file/shots"}, "shots folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--headless", "--frames", "1"});
        if (c.args[0] != "--data-dir") args.insert(args.end(), {"--data-dir", folder_ / "data"});
        const ChildRun result = run(args);
        EXPECT_EQ(result.exitStatus, 2) << result.output;
        EXPECT_NE(result.output.find(c.mentions), std::string::npos) << result.output;
    }
}

// A bundle without the game's pictures: the title cannot be made, and the
// program ends at once, saying so, instead of showing a blank screen.
TEST_F(ExecutableTest, AGameThatCannotStartExitsWithStatusOneAndSaysWhy) {
    ASSERT_EQ(mkdir((folder_ / "empty").c_str(), 0700), 0);
    const ChildRun result = runProgram({MORVANE_EXECUTABLE, "--headless", "--frames", "600", "--resources",
                                        folder_ / "empty", "--data-dir", folder_ / "data"},
                                       {folder_ / "output.txt", folder_ / "errors.txt"});
    EXPECT_EQ(result.exitStatus, 1) << result.output << result.errors;
    EXPECT_NE(result.errors.find("morvane: the game could not start"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("ERROR"), std::string::npos) << result.errors;
}

// The program alone, without the bundle the build puts beside it: the line
// names the folder it looked in and the two ways to give another.
TEST_F(ExecutableTest, AGameWithoutItsBundleNamesTheFolderTriedAndTheWaysToGiveOne) {
    ASSERT_EQ(mkdir((folder_ / "bin").c_str(), 0700), 0);
    const std::string program = folder_ / "bin/morvane";
    if (link(MORVANE_EXECUTABLE, program.c_str()) != 0)
        std::filesystem::copy_file(MORVANE_EXECUTABLE, program);
    const ChildRun result =
        runProgram({program, "--headless", "--frames", "1", "--data-dir", folder_ / "data"},
                   {folder_ / "output.txt"}, {"MORVANE_RESOURCES="});
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    EXPECT_NE(result.output.find("morvane: no resource bundle: the folder beside the program (" +
                                 folder_ / "bin/bundle" + ") does not exist"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("--resources DIR or MORVANE_RESOURCES"), std::string::npos) << result.output;
}

// MORVANE_RESOURCES stands in for --resources: a relative folder is taken
// from the current folder, a missing one is a bad value.
TEST_F(ExecutableTest, BadResourcesVariableExitsWithStatusTwoAndARelativeOneIsFromTheCurrentFolder) {
    const std::string bundle = copyBundle("bundle");
    const std::string relative = std::filesystem::relative(bundle).string();
    ASSERT_FALSE(relative.empty());
    ASSERT_NE(relative[0], '/');
    ASSERT_EQ(mkdir((folder_ / "bin").c_str(), 0700), 0);
    const std::string program = folder_ / "bin/morvane";
    if (link(MORVANE_EXECUTABLE, program.c_str()) != 0)
        std::filesystem::copy_file(MORVANE_EXECUTABLE, program);
    const ChildRun found =
        runProgram({program, "--headless", "--frames", "2", "--data-dir", folder_ / "data"},
                   {folder_ / "output.txt"}, {"MORVANE_RESOURCES=" + relative});
    EXPECT_EQ(found.exitStatus, 0) << found.output;

    const ChildRun missing =
        runProgram({program, "--headless", "--frames", "2", "--data-dir", folder_ / "data"},
                   {folder_ / "output.txt"}, {"MORVANE_RESOURCES=" + relative + "-gone"});
    EXPECT_EQ(missing.exitStatus, 2) << missing.output;
    EXPECT_NE(missing.output.find("morvane: the resources folder " + relative +
                                  "-gone (MORVANE_RESOURCES) does not exist"),
              std::string::npos)
        << missing.output;
}

TEST_F(ExecutableTest, ScriptsThatAreNotRegularFilesExitWithStatusTwo) {
    ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    for (const std::string& script : {folder_.path(), folder_ / "pipe", std::string("/dev/zero")}) {
        SCOPED_TRACE(script);
        const ChildRun result = run({"--headless", "--script", script});
        EXPECT_EQ(result.exitStatus, 2) << result.output;
        EXPECT_NE(result.output.find("not a regular file"), std::string::npos) << result.output;
    }
}

// SIGINT and SIGTERM stop a run as closing the window does: the director is
// ended, the defaults flushed, the exit status is 0. The signal comes once a
// shot taken some frames in shows the run loop at work, however long the
// start takes.
TEST_F(ExecutableTest, StopSignalsEndAHeadlessRunCleanly) {
    writeText(folder_ / "script.txt", "wait 10\nshot running\n");
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string output = folder_ / "signal.txt";
        const std::string shot = folder_ / "shots/running.png";
        ::unlink(shot.c_str());
        std::vector<std::string> args = {MORVANE_EXECUTABLE, "--headless",     "--data-dir",
                                         folder_ / "data",   "--script",       folder_ / "script.txt",
                                         "--shots",          folder_ / "shots"};
        // The whole environment: the run is headless whatever DISPLAY says.
        const pid_t pid = host::testing::startChild(args, environ, {output});
        ASSERT_GT(pid, 0);

        int status = 0;
        bool ended = false;
        while (access(shot.c_str(), F_OK) != 0) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(ended) << "the program ended before its shot";
        ASSERT_TRUE(catchesStopSignals(pid));
        ASSERT_EQ(kill(pid, signal), 0);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::ifstream in(output);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text;
        EXPECT_EQ(WEXITSTATUS(status), 0) << text;
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    }
}

// DISPLAY names a server that is not there: said, and run headless.
TEST_F(ExecutableTest, ADisplayThatDoesNotAnswerRunsHeadless) {
    struct stat info {};
    if (stat("/tmp/.X11-unix/X97", &info) == 0) GTEST_SKIP() << "an X server may listen on :97";
    const ChildRun result = runProgram({MORVANE_EXECUTABLE, "--frames", "3", "--data-dir", folder_ / "data"},
                                       {folder_ / "output.txt"}, {"DISPLAY=:97"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("morvane: running headless, 960x540 offscreen: no display found (the X "
                                 "server that DISPLAY=:97 names does not answer)\n"),
              std::string::npos)
        << result.output;
}

// SDL reaches no display and takes its offscreen driver (WAYLAND_DISPLAY
// names no compositor and DISPLAY is unset), or is told to use a driver that
// shows nothing: said, and run headless rather than in a window never seen.
TEST_F(ExecutableTest, ADisplayThatSdlCannotShowAWindowOnRunsHeadless) {
    struct Case {
        std::vector<std::string> environment;
        const char* driver;
    };
    const std::string noCompositor = "WAYLAND_DISPLAY=morvane-test-no-compositor";
    const Case cases[] = {
        {{noCompositor}, "offscreen"},
        {{noCompositor, "SDL_VIDEODRIVER=offscreen"}, "offscreen"},
        {{noCompositor, "SDL_VIDEODRIVER=dummy"}, "dummy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.back());
        const ChildRun result =
            runProgram({MORVANE_EXECUTABLE, "--frames", "3", "--data-dir", folder_ / "data"},
                       {folder_ / "output.txt"}, c.environment);
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find(std::string("morvane: running headless, 960x540 offscreen: no display "
                                                 "found (SDL's video driver is ") +
                                     c.driver + ", which shows no window)\n"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("running in a window"), std::string::npos) << result.output;
    }
}

TEST_F(ExecutableTest, AHeadlessRunSaysSoInOneLine) {
    const ChildRun result = run({"--headless", "--frames", "2", "--data-dir", folder_ / "data"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("morvane: running headless, 960x540 offscreen (--headless)\n"),
              std::string::npos)
        << result.output;
}

// What the adverts' and sharing's stand-ins are asked is for whoever works on
// the game's glue to them; a player sees none of it unless asking.
TEST_F(ExecutableTest, TheServiceStandInsSpeakOnlyWithVerbose) {
    const ChildRun quiet = run({"--headless", "--frames", "2", "--data-dir", folder_ / "quiet"});
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("[ads]"), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find("[share]"), std::string::npos) << quiet.output;

    const ChildRun verbose =
        run({"--headless", "--frames", "2", "--data-dir", folder_ / "verbose", "--verbose"});
    EXPECT_EQ(verbose.exitStatus, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("[ads] banner made"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("[share] registered"), std::string::npos) << verbose.output;
}

// A shot on the script's first line shows the first frame; a shot replaces its
// file whole, never writing into the old one.

TEST_F(ExecutableTest, AShotOnTheFirstLineShowsTheFirstFrameAndReplacesItsFileWhole) {
    ASSERT_EQ(mkdir((folder_ / "shots").c_str(), 0700), 0);
    writeText(folder_ / "shots/first.png", "an older shot");
    ASSERT_EQ(link((folder_ / "shots/first.png").c_str(), (folder_ / "older.png").c_str()), 0);
    writeText(folder_ / "script.txt", "shot first\nquit\n");
    const ChildRun result = run({"--headless", "--script", folder_ / "script.txt", "--shots",
                                 folder_ / "shots", "--data-dir", folder_ / "data"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const apptest::Picture first = apptest::readPng(folder_ / "shots/first.png");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(apptest::near(first.rgb(kSpeakerX, kSpeakerY), speakerOnColour()))
        << std::hex << first.rgb(kSpeakerX, kSpeakerY) << ": the title";
    std::ifstream older(folder_ / "older.png");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(older)), std::istreambuf_iterator<char>()),
              "an older shot");
}

TEST_F(ExecutableTest, WithoutADisplayItRunsHeadlessAndStopsCleanlyAfterTheFrames) {
    const ChildRun result = run({"--frames", "5", "--data-dir", folder_ / "data"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("morvane: running headless, 960x540 offscreen: no display found (DISPLAY is "
                                 "not set)\n"),
              std::string::npos)
        << result.output;
    // Sanitiser builds report leaks and teardown faults in the output.
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
}

TEST_F(ExecutableTest, ScriptedHeadlessRunWritesShots) {
    writeText(folder_ / "script.txt",
              std::string("wait 3\nshot before\n") + kTapReset + "wait 2\nshot after\nquit\n");
    const ChildRun result = run({"--headless", "--script", folder_ / "script.txt", "--shots",
                                 folder_ / "shots", "--data-dir", folder_ / "data"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const apptest::Picture before = apptest::readPng(folder_ / "shots/before.png");
    const apptest::Picture after = apptest::readPng(folder_ / "shots/after.png");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(apptest::near(before.rgb(kSpeakerX, kSpeakerY), speakerOnColour()));
    EXPECT_FALSE(apptest::near(before.rgb(480, 270), kAdvertPanel));
    EXPECT_TRUE(apptest::near(after.rgb(480, 270), kAdvertPanel)) << std::hex << after.rgb(480, 270);
}

// Sounds and the statistics' digits missing or broken in a copy of the
// bundle: each bad file is named once, however often it is asked for (the
// title's start plays its click twice, after the click's preload), with a
// sound device or without one.
TEST_F(ExecutableTest, ScriptedRunsOverADamagedBundleNameEachBadFileOnce) {
    writeText(folder_ / "script.txt", "wait 10\ntap 480 360\nwait 40\nquit\n");
    const std::string aDevice = "ALSOFT_DRIVERS=null";
    const std::string noDevice = "ALSOFT_DRIVERS=no-such-driver";
    auto play = [&](const std::string& bundle, std::vector<std::string> more, const std::string& sound) {
        std::vector<std::string> args = {MORVANE_EXECUTABLE,     "--headless",    "--script",
                                         folder_ / "script.txt", "--resources",   bundle,
                                         "--data-dir",           folder_ / "data"};
        args.insert(args.end(), more.begin(), more.end());
        return runProgram(args, {folder_ / "output.txt", folder_ / "errors.txt"}, {sound});
    };

    const std::string missing = copyBundle("missing");
    for (const char* file : {"music_new/sound/click.mp3", "Music/sound/bg.mp3", "em_fps_images.png"})
        ASSERT_EQ(std::remove((missing + "/" + file).c_str()), 0) << file;
    const ChildRun quiet = play(missing, {}, aDevice);
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.errors;
    EXPECT_EQ(occurrences(quiet.errors, "SimpleAudioEngine: cannot load sound/click.mp3: not found\n"), 1)
        << quiet.errors;
    EXPECT_EQ(occurrences(quiet.errors, "SimpleAudioEngine: cannot load sound/bg.mp3: not found\n"), 1)
        << quiet.errors;
    EXPECT_EQ(quiet.errors.find("cannot load :"), std::string::npos) << quiet.errors;
    // Without --stats their digits are never read.
    EXPECT_EQ(quiet.errors.find("em_fps_images"), std::string::npos) << quiet.errors;

    const std::string broken = copyBundle("broken");
    writeText(broken + "/music_new/sound/click.mp3", "no sound, only a text");
    writeText(broken + "/em_fps_images.png", "");
    for (const std::string& sound : {aDevice, noDevice}) {
        SCOPED_TRACE(sound);
        const ChildRun shown = play(broken, {"--stats"}, sound);
        EXPECT_EQ(shown.exitStatus, 0) << shown.errors;
        EXPECT_EQ(occurrences(shown.errors,
                              "AESoundEngine: cannot load " + broken + "/music_new/sound/click.mp3: "),
                  1)
            << shown.errors;
        EXPECT_EQ(occurrences(shown.errors, "Director: no statistics: the digit image " + broken +
                                                "/em_fps_images.png is empty\n"),
                  1)
            << shown.errors;
        EXPECT_EQ(occurrences(shown.errors, "em_fps_images"), 1) << shown.errors;
    }
}

// The game turns the statistics off at launch; --stats turns them on over it,
// drawn at the bottom left over the title.
TEST_F(ExecutableTest, StatsPutTheFrameRateAtTheBottomLeft) {
    writeText(folder_ / "script.txt", "wait 20\nshot frame\nquit\n");
    apptest::Picture shots[2];
    for (int stats = 0; stats < 2; ++stats) {
        std::vector<std::string> args = {"--headless",
                                         "--script",
                                         folder_ / "script.txt",
                                         "--shots",
                                         folder_ / ("shots" + std::to_string(stats)),
                                         "--data-dir",
                                         folder_ / "data"};
        if (stats) args.push_back("--stats");
        const ChildRun result = run(args);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        shots[stats] = apptest::readPng(folder_ / ("shots" + std::to_string(stats)) + "/frame.png");
        ASSERT_FALSE(shots[stats].empty());
    }
    // Three lines of 32-pixel cells from the bottom left; the rest is the title.
    int changedBottomLeft = 0;
    int changedElsewhere = 0;
    for (int y = 0; y < 540; y += 2) {
        for (int x = 0; x < 960; x += 2) {
            if (shots[0].rgb(x, y) == shots[1].rgb(x, y)) continue;
            if (x < 200 && y >= 540 - 3 * 32) {
                ++changedBottomLeft;
            } else {
                ++changedElsewhere;
            }
        }
    }
    EXPECT_GT(changedBottomLeft, 100);
    EXPECT_EQ(changedElsewhere, 0);
}

// The same script in a real SDL2 window under Xvfb: the window's pixels are
// read back after presenting and compared with the headless capture.
TEST_F(ExecutableTest, WindowRunUnderXvfbMatchesTheHeadlessRun) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    writeText(folder_ / "script.txt", std::string("wait 3\n") + kTapReset + "wait 2\nshot frame\nquit\n");
    const ChildRun headless = run({"--headless", "--script", folder_ / "script.txt", "--shots",
                                   folder_ / "headless", "--data-dir", folder_ / "data1"});
    ASSERT_EQ(headless.exitStatus, 0) << headless.output;
    const ChildRun window =
        runProgram({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", MORVANE_EXECUTABLE, "--script",
                    folder_ / "script.txt", "--shots", folder_ / "window", "--data-dir", folder_ / "data2"},
                   {folder_ / "xvfb.txt"}, {"LSAN_OPTIONS=suppressions=" WINDOW_LSAN_SUPPRESSIONS});
    ASSERT_EQ(window.exitStatus, 0) << window.output;
    EXPECT_EQ(window.output.find("running headless"), std::string::npos) << window.output;
    EXPECT_NE(window.output.find("morvane: running in a window of 960x540\n"), std::string::npos)
        << window.output;

    const apptest::Picture a = apptest::readPng(folder_ / "headless/frame.png");
    const apptest::Picture b = apptest::readPng(folder_ / "window/frame.png");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{959, 0}, std::pair{0, 539}, std::pair{959, 539}, std::pair{480, 270}}) {
        EXPECT_TRUE(apptest::near(a.rgb(x, y), b.rgb(x, y))) << x << "," << y;
    }
    EXPECT_TRUE(apptest::near(b.rgb(480, 270), kAdvertPanel));
}

// The top-level windows titled `title`.
std::vector<Window> windowsTitled(Display* display, const char* title) {
    std::vector<Window> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0) windows.push_back(children[i]);
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    return windows;
}

// Destroys the top-level window titled `title` from a client of its own, as
// another program on the desktop would; false when there is no such window.
bool destroyWindowTitled(const std::string& displayName, const char* title) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    const std::vector<Window> windows = windowsTitled(display, title);
    for (Window window : windows)
        XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return !windows.empty();
}

// How long a child may take to come to what a test waits for; only a guard
// against a hang.
constexpr std::chrono::seconds kGuard{180};

// Polls `done` until it holds; the limit only guards against a hang.
template <typename Fn> bool eventually(Fn done) {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The exit status of `pid`, or -1 when it did not exit normally; a child that
// does not end within the guard is killed.
int exitStatusOf(pid_t pid) {
    return host::testing::waitForChild(pid, kGuard).exitStatus;
}

// Into the first room, where taking the branch saves two keys (l1shuzhi and
// pro_3), then waiting there.
const char* const kTakeTheBranch = "wait 10\ntap 480 360\nwait 45\ntap 285.2 127.7\n";

std::string storeIn(const std::string& dataFolder) {
    return dataFolder + "/Library/Preferences/com.morvane.game.plist";
}

// A program whose window another client destroyed after it took the branch:
// it closed as when the player closes it, said why, and kept the keys.
void expectClosedAfterItsWindowWasDestroyed(int status, const std::string& output, const std::string& keys) {
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("the window was destroyed by another program"), std::string::npos) << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    for (const char* key : {"<key>l1shuzhi</key>", "<key>pro_3</key>"})
        EXPECT_NE(keys.find(key), std::string::npos) << key;
}

// Starts a copy on `dataFolder` that takes the branch, then waits in the
// first room, with its script and output (first-output.txt) in `folder`:
// its process id once the store of `savedIn` holds the branch, else -1 (the
// copy is killed).
pid_t startCopyTakingTheBranch(const std::string& folder, const std::string& dataFolder,
                               const std::string& savedIn) {
    writeText(folder + "/first.txt", std::string(kTakeTheBranch) + "wait 1000000\n");
    const pid_t pid = startProgram(
        {MORVANE_EXECUTABLE, "--headless", "--script", folder + "/first.txt", "--data-dir", dataFolder},
        {folder + "/first-output.txt"});
    if (pid <= 0) return -1;
    if (eventually([&] { return readText(storeIn(savedIn)).find("l1shuzhi") != std::string::npos; }))
        return pid;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A second copy on the data folder of a running one would write its own
// progress over the first one's: it says so in one line and ends with status
// 4 before reading or writing anything there, and the first plays on. The
// folder is free again once the first has ended.
TEST_F(ExecutableTest, TwoCopiesOnOneDataFolderNeverRunTogether) {
    const std::string data = folder_ / "data";
    const pid_t first = startCopyTakingTheBranch(folder_.path(), data, data);
    ASSERT_GT(first, 0) << readText(folder_ / "first-output.txt");
    const std::string keys = readText(storeIn(data));

    const ChildRun second =
        runProgram({MORVANE_EXECUTABLE, "--headless", "--frames", "2", "--data-dir", data},
                   {folder_ / "second-output.txt"});
    EXPECT_EQ(second.exitStatus, 4) << second.output;
    EXPECT_EQ(second.output, "morvane: another copy of morvane is using the data folder " + data + "\n");
    EXPECT_EQ(readText(storeIn(data)), keys);

    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first copy ended";
    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(exitStatusOf(first), 0) << readText(folder_ / "first-output.txt");
    for (const char* key : {"<key>l1shuzhi</key>", "<key>pro_3</key>"})
        EXPECT_NE(readText(storeIn(data)).find(key), std::string::npos) << key;

    const ChildRun third = runProgram({MORVANE_EXECUTABLE, "--headless", "--frames", "2", "--data-dir", data},
                                      {folder_ / "third-output.txt"});
    EXPECT_EQ(third.exitStatus, 0) << third.output;
}

// The hold is on the data folder itself: a copy that tidies away whatever
// lies in it beside the saved game, while another runs on it, is still
// refused, and a copy started through a symbolic link to the folder too.
TEST_F(ExecutableTest, TwoCopiesStayApartWhenTheDataFolderIsTidiedOrLinked) {
    const std::string data = folder_ / "data";
    ASSERT_EQ(symlink(data.c_str(), (folder_ / "link").c_str()), 0);
    writeText(folder_ / "first.txt", "wait 1000000\n");
    const pid_t first = startProgram(
        {MORVANE_EXECUTABLE, "--headless", "--script", folder_ / "first.txt", "--data-dir", data},
        {folder_ / "first-output.txt"});
    ASSERT_GT(first, 0);
    // Made once the folder is held.
    const bool started =
        eventually([&] { return access((data + "/Library/Preferences").c_str(), F_OK) == 0; });
    if (!started) kill(first, SIGKILL);
    ASSERT_TRUE(started) << readText(folder_ / "first-output.txt");
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name != "Documents" && name != "Library") std::filesystem::remove_all(entry.path());
    }

    for (const std::string& spelling : {data, folder_ / "link"}) {
        const ChildRun second =
            runProgram({MORVANE_EXECUTABLE, "--headless", "--frames", "2", "--data-dir", spelling},
                       {folder_ / "second-output.txt"});
        EXPECT_EQ(second.exitStatus, 4) << second.output;
        EXPECT_EQ(second.output,
                  "morvane: another copy of morvane is using the data folder " + spelling + "\n");
    }
    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(exitStatusOf(first), 0) << readText(folder_ / "first-output.txt");
}

// A dangling symbolic link where the store should be: nothing can be saved,
// which the start says once, in one line naming the store; play goes on and
// ends cleanly, and no save repeats it.
TEST_F(ExecutableTest, AStoreThatCannotBeWrittenIsSaidOnceAndPlayGoesOn) {
    const std::string data = folder_ / "data";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/Library").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/Library/Preferences").c_str(), 0700), 0);
    ASSERT_EQ(symlink((folder_ / "gone/store.plist").c_str(), storeIn(data).c_str()), 0);
    writeText(folder_ / "script.txt", std::string(kTakeTheBranch) + "wait 30\nquit\n");
    const ChildRun result = run({"--headless", "--script", folder_ / "script.txt", "--data-dir", data});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    size_t naming = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(storeIn(data)) == std::string::npos) continue;
        ++naming;
        EXPECT_NE(line.find("a symbolic link to a missing file"), std::string::npos) << line;
    }
    EXPECT_EQ(naming, 1u) << result.output;
    EXPECT_EQ(result.output.find("could not save"), std::string::npos) << result.output;
    struct stat info {};
    ASSERT_EQ(lstat(storeIn(data).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was written over";
}

// The saved game is written only where its copy holds: a data folder deleted,
// renamed or replaced under a running copy, or a link to it re-pointed, never
// leads its saves into the folder that has taken the name, where a second copy
// may play meanwhile. A renamed folder keeps the first copy's progress; where
// it cannot be kept, the first copy says so. The first copy is stopped before
// its first save; should it have saved already (a machine too slow to stop it
// in time), it is tried again with a longer wait before the save.
TEST_F(ExecutableTest, TheSavedGameIsWrittenOnlyInTheFolderItsCopyHolds) {
    struct Case {
        const char* what;
        std::function<bool(const std::string& data, const std::string& link)> change;
        const char* secondOn; // the folder the second copy then plays on
        const char* keptIn;   // where the first copy's progress is kept; "" when it cannot be
    };
    const Case cases[] = {
        {"deleted",
         [](const std::string& data, const std::string&) { return std::filesystem::remove_all(data) > 0; },
         "data", ""},
        {"renamed",
         [](const std::string& data, const std::string&) {
             return rename(data.c_str(), (data + "-moved").c_str()) == 0;
         },
         "data", "data-moved"},
        {"replaced by an empty folder",
         [](const std::string& data, const std::string&) {
             return rename(data.c_str(), (data + "-moved").c_str()) == 0 && mkdir(data.c_str(), 0700) == 0;
         },
         "data", "data-moved"},
        {"its link re-pointed to another player's folder",
         [](const std::string& data, const std::string& link) {
             return unlink(link.c_str()) == 0 && symlink((data + "-other").c_str(), link.c_str()) == 0 &&
                    mkdir((data + "-other").c_str(), 0700) == 0;
         },
         "link", "data"},
    };
    for (const Case& fixture : cases) {
        SCOPED_TRACE(fixture.what);
        host::testing::TempFolder temp;
        const std::string data = temp / "data";
        const std::string link = temp / "link";
        ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
        ASSERT_EQ(symlink(data.c_str(), link.c_str()), 0);
        // The first copy plays through the link, taking the branch after a wait.
        pid_t first = -1;
        for (int wait = 600; first < 0 && wait <= 600 * 64; wait *= 4) {
            writeText(temp / "first.txt",
                      "wait " + std::to_string(wait) + "\n" + kTakeTheBranch + "wait 30\nquit\n");
            const pid_t started = startProgram(
                {MORVANE_EXECUTABLE, "--headless", "--script", temp / "first.txt", "--data-dir", link},
                {temp / "first-output.txt"});
            ASSERT_GT(started, 0);
            const bool running = eventually([&] {
                return readText(temp / "first-output.txt").find("running headless") != std::string::npos;
            });
            kill(started, SIGSTOP);
            ASSERT_TRUE(running) << readText(temp / "first-output.txt");
            if (readText(storeIn(data)).find("l1shuzhi") == std::string::npos) {
                first = started;
                break;
            }
            kill(started, SIGKILL);
            waitpid(started, nullptr, 0);
            std::filesystem::remove_all(data + "/Library");
        }
        ASSERT_GT(first, 0) << "the first copy could not be stopped before its first save";

        ASSERT_TRUE(fixture.change(data, link));
        writeText(temp / "second.txt", std::string(kTakeTheBranch) + "wait 30\nquit\n");
        const std::string secondOn = temp / fixture.secondOn;
        const ChildRun second = runProgram(
            {MORVANE_EXECUTABLE, "--headless", "--script", temp / "second.txt", "--data-dir", secondOn},
            {temp / "second-output.txt"});
        EXPECT_EQ(second.exitStatus, 0) << second.output;
        const std::string secondStore = readText(storeIn(secondOn));
        ASSERT_NE(secondStore.find("l1shuzhi"), std::string::npos) << second.output;
        struct stat secondFile {};
        ASSERT_EQ(stat(storeIn(secondOn).c_str(), &secondFile), 0);

        kill(first, SIGCONT);
        EXPECT_EQ(exitStatusOf(first), 0) << readText(temp / "first-output.txt");
        const std::string said = readText(temp / "first-output.txt");
        struct stat afterwards {};
        ASSERT_EQ(stat(storeIn(secondOn).c_str(), &afterwards), 0);
        EXPECT_EQ(afterwards.st_ino, secondFile.st_ino) << "the first copy wrote the second one's store";
        EXPECT_EQ(readText(storeIn(secondOn)), secondStore);
        if (*fixture.keptIn == '\0') {
            EXPECT_NE(said.find("could not save the keys to " + storeIn(link) + " (its folder was deleted)"),
                      std::string::npos)
                << said;
            continue;
        }
        EXPECT_EQ(said.find("could not save"), std::string::npos) << said;
        EXPECT_NE(readText(storeIn(temp / fixture.keptIn)).find("l1shuzhi"), std::string::npos) << said;
    }
}

// Two copies never write one store file, however the data folders lead to
// it: a copy whose store is a link into the folder where another copy's store
// is written, or whose own store such a link leads into, is refused with the
// folder named, whichever starts first.
TEST_F(ExecutableTest, TwoCopiesNeverWriteOneStoreThroughALink) {
    for (bool linkedFirst : {false, true}) {
        SCOPED_TRACE(linkedFirst ? "the copy whose store is a link starts first" : "it starts second");
        host::testing::TempFolder temp;
        const std::string own = temp / "da";
        const std::string linked = temp / "db";
        ASSERT_TRUE(std::filesystem::create_directories(own + "/Library/Preferences"));
        ASSERT_TRUE(std::filesystem::create_directories(linked + "/Library/Preferences"));
        writeText(storeIn(own), R"(<plist version="1.0"><dict/></plist>)");
        ASSERT_EQ(symlink(storeIn(own).c_str(), storeIn(linked).c_str()), 0);
        const pid_t first = startCopyTakingTheBranch(temp.path(), linkedFirst ? linked : own, own);
        ASSERT_GT(first, 0) << readText(temp / "first-output.txt");
        const std::string keys = readText(storeIn(own));

        const ChildRun second = runProgram(
            {MORVANE_EXECUTABLE, "--headless", "--frames", "2", "--data-dir", linkedFirst ? own : linked},
            {temp / "second-output.txt"});
        EXPECT_EQ(second.exitStatus, 4) << second.output;
        // A data folder is named as it was given, one a link leads into with every link resolved.
        const std::string held =
            (linkedFirst ? own : std::filesystem::canonical(own).string()) + "/Library/Preferences";
        EXPECT_EQ(second.output, "morvane: another copy of morvane is using the data folder " + held + "\n");
        EXPECT_EQ(readText(storeIn(own)), keys);
        ASSERT_EQ(kill(first, SIGTERM), 0);
        EXPECT_EQ(exitStatusOf(first), 0) << readText(temp / "first-output.txt");
    }
}

// The program in a window on an X server of the test's own, playing into the
// first room, where taking the branch saves two keys, then waiting there.
class WindowEndTest : public ExecutableTest {
protected:
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        server_.reset(new XvfbServer(folder_ / "xvfb.txt"));
        ASSERT_FALSE(server_->display().empty()) << readText(folder_ / "xvfb.txt");
        writeText(folder_ / "script.txt", "wait 10\ntap 480 360\nwait 45\ntap 285.2 127.7\nwait 1000000\n");
        pid_ = startProgram(
            {MORVANE_EXECUTABLE, "--script", folder_ / "script.txt", "--data-dir", folder_ / "data"},
            {folder_ / "output.txt"},
            {"DISPLAY=" + server_->display(), "LSAN_OPTIONS=suppressions=" WINDOW_LSAN_SUPPRESSIONS});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(eventually([&] { return savedKeys().find("l1shuzhi") != std::string::npos; }))
            << readText(folder_ / "output.txt");
    }
    void TearDown() override {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    std::string savedKeys() { return readText(folder_ / "data/Library/Preferences/com.morvane.game.plist"); }
    int exitStatus() {
        const int status = exitStatusOf(pid_);
        pid_ = -1;
        return status;
    }

    std::unique_ptr<XvfbServer> server_;
    pid_t pid_ = -1;
};

// Another program destroys the window: it closes as when the player closes
// it, with the director ended, the keys written and status 0.
TEST_F(WindowEndTest, AWindowDestroyedByAnotherClientClosesCleanly) {
    ASSERT_TRUE(destroyWindowTitled(server_->display(), "Morvane"));
    const int status = exitStatus();
    const std::string output = readText(folder_ / "output.txt");
    expectClosedAfterItsWindowWasDestroyed(status, output, savedKeys());
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// The X server ends under the program: nothing that needs it can run, so the
// keys are written and the program ends with status 3.
TEST_F(WindowEndTest, ALostDisplayWritesTheKeysAndEndsWithStatusThree) {
    server_->end(SIGKILL);
    const int status = exitStatus();
    const std::string output = readText(folder_ / "output.txt");
    EXPECT_EQ(status, 3) << output;
    EXPECT_NE(output.find("the connection to the display was lost; the saved keys are written"),
              std::string::npos)
        << output;
    for (const char* key : {"<key>l1shuzhi</key>", "<key>pro_3</key>"})
        EXPECT_NE(savedKeys().find(key), std::string::npos) << key;
}

// Another program destroys the window before the first frame reaches it (the
// title is still loading): the first request that fails is the swap, with
// GLX's own error. It closes as later, with status 0 and the saved keys kept.
TEST_F(ExecutableTest, WindowDestroyedBeforeItsFirstSwapClosesCleanly) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    const std::string data = folder_ / "data";
    writeText(folder_ / "branch.txt", std::string(kTakeTheBranch) + "quit\n");
    const ChildRun earlier = run({"--headless", "--script", folder_ / "branch.txt", "--data-dir", data});
    ASSERT_EQ(earlier.exitStatus, 0) << earlier.output;
    ASSERT_NE(readText(storeIn(data)).find("l1shuzhi"), std::string::npos) << earlier.output;
    XvfbServer server(folder_ / "xvfb.txt");
    ASSERT_FALSE(server.display().empty()) << readText(folder_ / "xvfb.txt");
    const host::testing::SwapHold hold(folder_ / "hold");
    ASSERT_TRUE(hold.ready());
    std::vector<std::string> environment = hold.environment();
    environment.push_back("DISPLAY=" + server.display());
    environment.push_back("LSAN_OPTIONS=suppressions=" WINDOW_LSAN_SUPPRESSIONS);
    const pid_t pid =
        startProgram({MORVANE_EXECUTABLE, "--data-dir", data}, {folder_ / "output.txt"}, environment);
    ASSERT_GT(pid, 0);
    const bool held = hold.waitUntilHeld(pid);
    if (!held) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(held) << readText(folder_ / "output.txt");
    EXPECT_TRUE(destroyWindowTitled(server.display(), "Morvane"));
    hold.release();

    const int status = exitStatusOf(pid); // before its output is read
    expectClosedAfterItsWindowWasDestroyed(status, readText(folder_ / "output.txt"), readText(storeIn(data)));
}

// Another client of the program's X server, as the player's window manager
// and mouse are: it finds the window, resizes it, reads what it shows and
// clicks into it. X errors (a window not mapped yet) fail the call, not the
// test process.
class PlayerClient {
public:
    explicit PlayerClient(const std::string& displayName) {
        previousHandler_ = XSetErrorHandler(&PlayerClient::recordError);
        display_ = XOpenDisplay(displayName.c_str());
    }
    ~PlayerClient() {
        if (display_) XCloseDisplay(display_);
        XSetErrorHandler(previousHandler_);
    }
    PlayerClient(const PlayerClient&) = delete;
    PlayerClient& operator=(const PlayerClient&) = delete;

    bool connected() const { return display_ != nullptr; }
    bool findWindow(const char* title) {
        const std::vector<Window> windows = windowsTitled(display_, title);
        window_ = windows.size() == 1 ? windows[0] : 0;
        return window_ != 0;
    }
    // Moved to the screen's corner too, so all of it can be read back.
    void resize(int width, int height) {
        XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XSync(display_, False);
    }
    // The window's pixel at (x, y) as 0xRRGGBB; false when it cannot be read.
    bool pixel(int x, int y, uint32_t* rgb) {
        errors_ = 0;
        XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        XSync(display_, False);
        if (!image) return false;
        *rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return errors_ == 0;
    }
    bool shows(int x, int y, uint32_t rgb) {
        uint32_t actual = 0;
        return pixel(x, y, &actual) && apptest::near(actual, rgb);
    }
    // The pointer moves there, then the left button goes down and up.
    void click(int x, int y) {
        XWarpPointer(display_, 0, window_, 0, 0, 0, 0, x, y);
        XSync(display_, False);
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = display_;
            event.xbutton.window = window_;
            event.xbutton.root = DefaultRootWindow(display_);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent(display_, window_, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       &event);
        }
        XSync(display_, False);
    }

private:
    static int recordError(Display*, XErrorEvent*) {
        ++errors_;
        return 0;
    }

    static int errors_;
    Display* display_ = nullptr;
    Window window_ = 0;
    XErrorHandler previousHandler_ = nullptr;
};

int PlayerClient::errors_ = 0;

// The player enlarges the window (no window manager here, so nothing holds
// it to its first size): the title is drawn over the whole window at the new
// scale, and a click where the reset item is drawn now opens its advert.
TEST_F(ExecutableTest, WindowResizedByThePlayerIsDrawnScaledAndTakesClicksWhereItDraws) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(folder_ / "xvfb.txt", "1920x1080x24");
    ASSERT_FALSE(server.display().empty()) << readText(folder_ / "xvfb.txt");
    // A click right after the pointer enters the window counts as well.
    const pid_t pid =
        startProgram({MORVANE_EXECUTABLE, "--data-dir", folder_ / "data"}, {folder_ / "output.txt"},
                     {"DISPLAY=" + server.display(), "SDL_MOUSE_FOCUS_CLICKTHROUGH=1",
                      "LSAN_OPTIONS=suppressions=" WINDOW_LSAN_SUPPRESSIONS});
    ASSERT_GT(pid, 0);
    struct KillAtExit {
        pid_t pid;
        ~KillAtExit() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } child{pid};
    PlayerClient player(server.display());
    ASSERT_TRUE(player.connected());
    const uint32_t speaker = speakerOnColour();
    ASSERT_TRUE(eventually([&] {
        return player.findWindow("Morvane") && player.shows(kSpeakerX, kSpeakerY, speaker);
    })) << readText(folder_ / "output.txt");

    // Half as large again, the same shape: every point of the title is drawn
    // at 1.5 times its place.
    player.resize(1440, 810);
    ASSERT_TRUE(eventually([&] { return player.shows(kSpeakerX * 3 / 2, kSpeakerY * 3 / 2, speaker); }))
        << readText(folder_ / "output.txt");
    player.click(kResetX * 3 / 2, kResetY * 3 / 2);
    EXPECT_TRUE(eventually([&] { return player.shows(720, 405, kAdvertPanel); }))
        << readText(folder_ / "output.txt");

    kill(pid, SIGTERM);
    child.pid = -1;
    const int status = exitStatusOf(pid);
    const std::string output = readText(folder_ / "output.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

} // namespace
