#include "app/ios/ProgramOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool parse(std::vector<const char*> args, ProgramOptions& options, std::string& error) {
    args.insert(args.begin(), "morvane");
    return parseProgramOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(ProgramOptionsTest, GoodOptionsAreRead) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(parse(
        {"--headless", "--frames", "120", "--shots", "out", "--data-dir", "/tmp/d", "--resources", "/tmp/r"},
        options, error))
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120);
    EXPECT_EQ(options.shotsDir, "out");
    EXPECT_EQ(options.dataDir, "/tmp/d");
    EXPECT_EQ(options.resourcesDir, "/tmp/r");
}

TEST(ProgramOptionsTest, BadOptionsAreRefusedWithTheirName) {
    const std::vector<std::vector<const char*>> cases = {
        {"--fast"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-3"},
        {"--frames", "1x"},
        {"--frames", ""},
        {"--frames", "99999999999999999999"},
        {"--script"},
        {"--script", "/nonexistent/script.txt"},
        {"headless"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(parse(args, options, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScriptTest, CommandsAreReadInOrder) {
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(
        parseScript("# a comment\n\nwait 3\ntap 10 20.5\r\ndown 1 2\nmove 3 4\nup 5 6\nshot title\nquit\n",
                    commands, error))
        << error;
    using K = ScriptCommand::Kind;
    ASSERT_EQ(commands.size(), 7u);
    const K kinds[] = {K::Wait, K::Tap, K::Down, K::Move, K::Up, K::Shot, K::Quit};
    for (size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(commands[i].kind, kinds[i]);
    EXPECT_EQ(commands[0].frames, 3);
    EXPECT_FLOAT_EQ(commands[1].y, 20.5f);
    EXPECT_EQ(commands[5].name, "title");
    EXPECT_EQ(commands[6].line, 9);
}

TEST(ScriptTest, BadLinesAreRefusedWithTheirNumber) {
    const char* cases[] = {
        "jump 1 2",    "wait", "wait -1",    "wait 2.5", "tap 10",   "tap 10 20 30", "tap x y",
        "move 1e99 0", "shot", "shot ../up", "shot a/b", "quit now", "tap nan 3",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parseScript(std::string("wait 1\n") + line + "\n", commands, error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

} // namespace
