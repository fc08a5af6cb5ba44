#include "app/ios/ColourAppDelegate.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    std::string output;
};

// Runs argv[0] (found on PATH) with stdout and stderr captured; DISPLAY is
// removed from the child's environment unless keepDisplay.
RunResult runChild(const std::vector<std::string>& args, const std::string& outputFile,
                   bool keepDisplay = false, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!keepDisplay && (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0))
            continue;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || text.compare(0, text.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced) env.push_back(text);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    RunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    std::ifstream in(outputFile);
    std::ostringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

uint32_t rgbOf(const ember::Color4B& colour) {
    return (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | uint32_t{colour.b};
}

class ExecutableTest : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> args, bool keepDisplay = false) {
        args.insert(args.begin(), MORVANE_EXECUTABLE);
        return runChild(args, folder_ / "output.txt", keepDisplay);
    }
    host::testing::TempFolder folder_;
};

TEST_F(ExecutableTest, HelpListsTheOptions) {
    const RunResult result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--headless", "--frames", "--script", "--shots", "--data-dir", "--resources"})
        EXPECT_NE(result.output.find(option), std::string::npos) << option;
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
        const RunResult result = run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.output.find(c.mentions), std::string::npos) << result.output;
    }
}

TEST_F(ExecutableTest, WithoutADisplayItRunsHeadlessAndStopsCleanlyAfterTheFrames) {
    const RunResult result = run({"--frames", "5", "--data-dir", folder_ / "data"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("running headless"), std::string::npos) << result.output;
    // Sanitiser builds report leaks and teardown faults in the output.
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
}

TEST_F(ExecutableTest, ScriptedHeadlessRunWritesShots) {
    writeText(folder_ / "script.txt", "wait 3\nshot before\ntap 480 270\nwait 2\nshot after\nquit\n");
    const RunResult result = run({"--headless", "--script", folder_ / "script.txt", "--shots",
                                  folder_ / "shots", "--data-dir", folder_ / "data"});
    ASSERT_EQ(result.status, 0) << result.output;
    const apptest::Picture before = apptest::readPng(folder_ / "shots/before.png");
    const apptest::Picture after = apptest::readPng(folder_ / "shots/after.png");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(apptest::near(before.rgb(5, 5), rgbOf(ColourAppDelegate::kColours[0])));
    EXPECT_TRUE(apptest::near(after.rgb(5, 5), rgbOf(ColourAppDelegate::kColours[1])));
}

// The same script in a real SDL2 window under Xvfb: the window's pixels are
// read back after presenting and compared with the headless capture.
TEST_F(ExecutableTest, WindowRunUnderXvfbMatchesTheHeadlessRun) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    writeText(folder_ / "script.txt", "wait 3\ntap 200 100\nwait 2\nshot frame\nquit\n");
    const RunResult headless = run({"--headless", "--script", folder_ / "script.txt", "--shots",
                                    folder_ / "headless", "--data-dir", folder_ / "data1"});
    ASSERT_EQ(headless.status, 0) << headless.output;
    const RunResult window =
        runChild({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", MORVANE_EXECUTABLE, "--script",
                  folder_ / "script.txt", "--shots", folder_ / "window", "--data-dir", folder_ / "data2"},
                 folder_ / "xvfb.txt", false, {"LSAN_OPTIONS=suppressions=" WINDOW_LSAN_SUPPRESSIONS});
    ASSERT_EQ(window.status, 0) << window.output;
    EXPECT_EQ(window.output.find("running headless"), std::string::npos) << window.output;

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
    EXPECT_TRUE(apptest::near(b.rgb(480, 270), rgbOf(ColourAppDelegate::kColours[1])));
}

} // namespace
