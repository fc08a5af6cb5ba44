#include "host/files/DataFolders.h"

#include "host/files/Bundle.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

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

} // namespace
} // namespace host
