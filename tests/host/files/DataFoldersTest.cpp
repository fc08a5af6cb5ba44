#include "host/files/DataFolders.h"

#include "host/app/ProcessState.h"
#include "host/files/Bundle.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
using testing::writeFixture;

TEST(DataFolders, CreatesTheSandboxFoldersUnderTheGivenRoot) {
    TempFolder temp;
    std::string root = temp / "data/nested";
    ASSERT_TRUE(DataFolders::setUp(root + "/"));

    EXPECT_EQ(DataFolders::root(), root);
    EXPECT_EQ(DataFolders::documents(), root + "/Documents");
    EXPECT_EQ(DataFolders::caches(), root + "/Library/Caches");
    EXPECT_EQ(DataFolders::preferences(), root + "/Library/Preferences");
    for (const std::string& folder :
         {DataFolders::documents(), DataFolders::caches(), DataFolders::preferences()})
        EXPECT_TRUE(pathExists(folder)) << folder;
    // A second set-up over existing folders is fine.
    EXPECT_TRUE(DataFolders::setUp(root));
}

TEST(DataFolders, FallsBackToXdgDataHomeThenHome) {
    TempFolder temp;
    {
        ScopedEnv xdg("XDG_DATA_HOME", (temp / "xdg").c_str());
        ScopedEnv home("HOME", (temp / "home").c_str());
        ASSERT_TRUE(DataFolders::setUp());
        EXPECT_EQ(DataFolders::root(), temp / "xdg/morvane");
    }
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/xdg"}) {
        ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
        ScopedEnv home("HOME", (temp / "home").c_str());
        ASSERT_TRUE(DataFolders::setUp());
        EXPECT_EQ(DataFolders::root(), temp / "home/.local/share/morvane") << (xdgValue ? xdgValue : "unset");
    }
}

TEST(DataFolders, FailureKeepsThePreviousRoot) {
    TempFolder temp;
    ASSERT_TRUE(DataFolders::setUp(temp / "good"));
    ASSERT_TRUE(writeFixture(temp / "file", "not a folder"));

    EXPECT_FALSE(DataFolders::setUp(temp / "file/data"));
    EXPECT_FALSE(DataFolders::setUp(temp / "file"));
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_FALSE(DataFolders::setUp());
    }
    EXPECT_EQ(DataFolders::root(), temp / "good");
}

// The path comes from the command line: a newline in it must not start a line
// of its own, and a very long one must not fill the terminal.
TEST(DataFolders, AFolderThatCannotBeMadeIsNamedOnOneShortLine) {
    TempFolder temp;
    ASSERT_TRUE(writeFixture(temp / "file", "not a folder"));
    for (const std::string& root : {temp / "file/a\nb", temp / ("file/" + std::string(5000, 'x'))}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(DataFolders::setUp(root));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        std::istringstream lines(printed);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << printed;
        EXPECT_NE(line.find("cannot create the data folder"), std::string::npos) << line;
        EXPECT_LT(line.size(), 400u) << line;
        EXPECT_FALSE(std::getline(lines, line)) << printed;
        if (root.find('\n') != std::string::npos) {
            EXPECT_NE(printed.find("a\\x0ab"), std::string::npos) << printed;
        }
    }
}

// Exit codes of the child below beyond the claim's own value.
constexpr int kWrongFolderNamed = 20;
constexpr int kRootChanged = 21;

// What another copy of the program finds when it sets up `root` to hold it:
// a child that starts afresh (what this process holds, it holds too, through
// the same open file, until it resets).
DataFolders::Claim claimFromAnotherProcess(const std::string& root) {
    const pid_t child = ::fork();
    if (child == 0) {
        ProcessState::resetAll();
        std::string named;
        const DataFolders::Claim claim = DataFolders::setUpHeld(root, &named);
        if (named != root) ::_exit(kWrongFolderNamed);
        if (claim == DataFolders::Claim::InUse && !DataFolders::root().empty()) ::_exit(kRootChanged);
        ::_exit(static_cast<int>(claim));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return DataFolders::Claim::Failed;
    EXPECT_LT(WEXITSTATUS(status), kWrongFolderNamed) << "exit status " << WEXITSTATUS(status);
    return static_cast<DataFolders::Claim>(WEXITSTATUS(status));
}

class DataFolderHoldTest : public ::testing::Test {
protected:
    void SetUp() override { ProcessState::resetAll(); }
    void TearDown() override { ProcessState::resetAll(); }
    TempFolder temp_;
};

TEST_F(DataFolderHoldTest, AHeldFolderIsRefusedToAnotherProcessWhichTouchesNothingInIt) {
    const std::string root = temp_ / "data";
    ASSERT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    EXPECT_TRUE(DataFolders::isHeld());
    EXPECT_EQ(DataFolders::root(), root);
    ASSERT_EQ(::rmdir(DataFolders::documents().c_str()), 0);

    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::InUse);
    EXPECT_FALSE(pathExists(root + "/Documents")) << "the second copy made a folder in it";
    EXPECT_EQ(claimFromAnotherProcess(temp_ / "other"), DataFolders::Claim::Ready);

    // Set up again by its holder, it stays held.
    ASSERT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::InUse);

    // The holder moves to another folder: the first is free, the new one held.
    ASSERT_EQ(DataFolders::setUpHeld(temp_ / "moved"), DataFolders::Claim::Ready);
    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::Ready);
    EXPECT_EQ(claimFromAnotherProcess(temp_ / "moved"), DataFolders::Claim::InUse);
    ProcessState::resetAll();
    EXPECT_FALSE(DataFolders::isHeld());
    EXPECT_EQ(claimFromAnotherProcess(temp_ / "moved"), DataFolders::Claim::Ready);
}

// The lock lives with its holder's open file, not in the folder: a holder
// killed at any instant leaves nothing that keeps the next start out.
TEST_F(DataFolderHoldTest, AKilledHolderLeavesTheFolderFree) {
    const std::string root = temp_ / "data";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        const bool held = DataFolders::setUpHeld(root) == DataFolders::Claim::Ready && DataFolders::isHeld();
        const char answer = held ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::InUse);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::Ready);
    EXPECT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    EXPECT_TRUE(DataFolders::isHeld());
}

// A folder whose lock cannot be taken is still the player's saved game: it is
// used, unheld, and said.
TEST_F(DataFolderHoldTest, AFolderThatCannotBeLockedIsUsedUnheldAndSaidSo) {
    const std::string root = temp_ / "data";
    ASSERT_TRUE(makeFolders(root + "/.lock"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(DataFolders::isHeld());
    EXPECT_EQ(DataFolders::root(), root);
    EXPECT_NE(printed.find("cannot lock the data folder " + root), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
}

} // namespace
} // namespace host
