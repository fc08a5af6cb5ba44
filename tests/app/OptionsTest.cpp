/*
 * Checks the command-line and script parsing. parseProgramOptions fills a ProgramOptions or
 * returns false with a message. parseScript turns script text into ScriptCommand entries, and
 * printableLine renders a line for error messages. Each test builds its input in memory or in a
 * TempFolder, runs the parser, and asserts both the result and words in the error text, so
 * reworded messages break these tests too. The README test ties programUsage to the README's
 * fenced block.
 */
#include "app/ios/ProgramOptions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Takes args by value so the program name can be put in front without touching the caller's list.
// parseProgramOptions then sees it as argv[0], the way main would, and gets args.size() as argc.
bool parse(std::vector<const char*> args, ProgramOptions& options, std::string& error) {
    args.insert(args.begin(), "morvane");
    return parseProgramOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(ProgramOptionsTest, GoodOptionsAreRead) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--frames", "120", "--shots", "out", "--data-dir", "/tmp/d",
                       "--resources", "/tmp/r", "--stats", "--verbose"},
                      options, error))
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.stats);
    EXPECT_TRUE(options.verbose);
    EXPECT_EQ(options.frames, 120);
    EXPECT_EQ(options.shotsDir, "out");
    EXPECT_EQ(options.dataDir, "/tmp/d");
    EXPECT_EQ(options.resourcesDir, "/tmp/r");
}

// The README shows the options as --help prints them, so it cannot fall behind.
TEST(ProgramOptionsTest, TheReadmeShowsTheHelpAsItIs) {
    // The test stops here if the README cannot be opened, so a wrong path reports the path and not
    // a missing block.
    std::ifstream in(MORVANE_README);
    ASSERT_TRUE(in) << MORVANE_README;
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The usage text must appear whole between a fence line and a closing fence. Because the
    // closing fence follows programUsage() directly, its text has to end with its own newline. Any
    // edit to either side, even to one newline, fails the test.
    EXPECT_NE(readme.find(std::string("```\n") + programUsage() + "```\n"), std::string::npos)
        << "README.md's option block differs from:\n"
        << programUsage();
}

TEST(ProgramOptionsTest, BadOptionsAreRefusedWithTheirName) {
    // The cases are: an unknown flag, --frames given last with no value, and frame values that are
    // zero, negative, partly numeric, empty or too large for any integer type. Then --script with
    // no value, a script path that does not exist, and a bare word without dashes.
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
        // Only the first argument is traced, and several cases share "--frames", so a failure
        // shows which flag it was but not which value.
        SCOPED_TRACE(args[0]);
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(parse(args, options, error));
        // Refusing is not enough: every refusal must also leave a message.
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScriptTest, CommandsAreReadInOrder) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // The input mixes a comment line, a blank line and a CRLF ending. None of them yields a
    // command, and the \r must not cling to 20.5.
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
    // Line numbers count every input line from 1, comments and blanks included, so quit on the
    // ninth line reports 9.
    EXPECT_EQ(commands[6].line, 9);
}

TEST(ScriptTest, BadLinesAreRefusedWithTheirNumber) {
    // The bad lines are: an unknown word, too few or too many arguments, a negative or fractional
    // wait, non-numbers, a float out of range, NaN, a missing shot name, and shot names with a
    // slash or a parent step.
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

// Only regular files up to the stated size are read; a folder, a named pipe or
// a device is refused at once, without reading (a pipe would block for ever,
// /dev/zero would never end).
TEST(ScriptFileTest, OnlySmallRegularFilesAreRead) {
    host::testing::TempFolder folder;
    // mkfifo returns 0 on success; the assert stops the test at once if the pipe could not be
    // made.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    // One byte over kMaxScriptBytes.
    std::ofstream(folder / "big.txt") << std::string(kMaxScriptBytes + 1, '#');
    // kMaxScriptBytes - 7 hash bytes plus the 6 bytes of "\nquit\n" make a file one byte under the
    // limit. Its first line is one long comment.
    std::ofstream(folder / "good.txt") << std::string(kMaxScriptBytes - 7, '#') << "\nquit\n";
    struct Case {
        std::string path;
        const char* mentions;
    };
    // folder.path() is the folder itself and /dev/zero is a character device. missing.txt is never
    // created, so its message comes from the system's error text.
    const Case cases[] = {
        {folder.path(), "not a regular file"},    {folder / "pipe", "not a regular file"},
        {"/dev/zero", "not a regular file"},      {folder / "big.txt", "larger than 1048576 bytes"},
        {folder / "missing.txt", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ProgramOptions options;
        std::string error;
        // c.path lives through the call, so the c_str pointer stays valid while parse runs.
        EXPECT_FALSE(parse({"--script", c.path.c_str()}, options, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--script", (folder / "good.txt").c_str()}, options, error)) << error;
    // Only quit counts, since the long line is a comment, so a size of 1 also shows the file was
    // read to its end.
    ASSERT_EQ(options.script.size(), 1u);
    EXPECT_EQ(options.script[0].kind, ScriptCommand::Kind::Quit);
}

TEST(ScriptTest, AByteOrderMarkIsSkippedAndAZeroByteInANumberIsAnError) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // The mark before wait must be dropped, or the first word would not read as wait.
    ASSERT_TRUE(parseScript("\xEF\xBB\xBFwait 2\nquit\n", commands, error)) << error;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].frames, 2);

    const std::string zero(1, '\0');
    // A zero byte inside a number, between two numbers, or at the end of a line must fail, not cut
    // the number short at the zero.
    for (const std::string& line : {"wait 1" + zero + "2", "tap 1" + zero + "9 2", "tap 1 2" + zero}) {
        // The raw line holds a zero byte, so it is traced through printableLine.
        SCOPED_TRACE(printableLine(line));
        commands.clear();
        EXPECT_FALSE(parseScript(line + "\n", commands, error));
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
        // The message shows the zero byte in the same \x00 form that printableLine uses.
        EXPECT_NE(error.find("\\x00"), std::string::npos) << error;
    }
}

TEST(ScriptTest, ErrorMessagesShowLinesEscapedAndCut) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // Escape and bell bytes in a bad line may reach the message only as \x text, so printing the
    // error cannot make a terminal act on them.
    EXPECT_FALSE(parseScript("jump \x1b]2;pwned\x07 \x1b[31m\n", commands, error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    EXPECT_NE(error.find("jump \\x1b]2;pwned\\x07 \\x1b[31m"), std::string::npos) << error;

    // With a 5000-digit number, the quoted line is cut and ends in ... before its closing quote,
    // keeping the whole message under 150 bytes.
    EXPECT_FALSE(parseScript("tap " + std::string(5000, '9') + " 1\n", commands, error));
    EXPECT_LT(error.size(), 150u) << error;
    EXPECT_NE(error.find("...\""), std::string::npos) << error;
}

TEST(PrintableLineTest, EscapesWhatATerminalWouldActOn) {
    struct Case {
        std::string line;
        std::string shown;
    };
    // Well-formed multi-byte UTF-8 passes through. Control bytes, DEL, C1 controls and malformed
    // UTF-8 are shown byte by byte as lower-case \xNN; only tab keeps the short \t form, while \r
    // becomes \x0d.
    const Case cases[] = {
        {"tap 1 2", "tap 1 2"},
        {"shot \xE6\xA0\x87\xE9\xA2\x98", "shot \xE6\xA0\x87\xE9\xA2\x98"}, // 标题 stays
        {"a\tb\rc\x7f", "a\\tb\\x0dc\\x7f"},
        {"\xC2\x9B[31m", "\\xc2\\x9b[31m"},                      // a C1 control
        {"\xFF\xE6\xA0", "\\xff\\xe6\\xa0"},                     // not UTF-8, cut short
        {"\xC0\xAF \xED\xA0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"}, // overlong, surrogate
        {std::string(100, 'x'), std::string(80, 'x') + "..."},
        {std::string(80, 'x'), std::string(80, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableLine(c.line), c.shown) << c.shown;
    // The limit counts characters, not bytes. With 2, the first two three-byte characters (six
    // bytes) are kept whole and the third becomes ...
    EXPECT_EQ(printableLine("\xE6\xA0\x87\xE9\xA2\x98\xE6\xA0\x87", 2), "\xE6\xA0\x87\xE9\xA2\x98...");
}

} // namespace
