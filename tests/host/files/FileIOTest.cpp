#include "host/files/FileIO.h"

#include "tests/support/SyncFaults.h"
#include "tests/support/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

using testing::TempFolder;
using testing::writeFixture;

std::string contentOf(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(path, bytes)) << path;
    return bytes;
}

int entryCount(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    ::closedir(dir);
    return count;
}

TEST(ReadWholeFile, ReadsEveryByteOfFilesLargerThanOneChunk) {
    TempFolder temp;
    std::string bytes(200'000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    ASSERT_TRUE(writeFixture(temp / "big.bin", bytes));
    ASSERT_TRUE(writeFixture(temp / "empty.bin", ""));

    EXPECT_EQ(contentOf(temp / "big.bin"), bytes);
    std::string empty = "stale";
    EXPECT_TRUE(readWholeFile(temp / "empty.bin", empty));
    EXPECT_TRUE(empty.empty());
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempFolder temp;
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    for (const std::string& path : {temp / "missing", temp.path(), temp / "pipe", std::string()}) {
        std::string bytes = "stale";
        EXPECT_FALSE(readWholeFile(path, bytes)) << path;
        EXPECT_TRUE(bytes.empty()) << path;
    }
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempFolder temp;
    std::string target = temp / "store.plist";
    ASSERT_TRUE(writeFixture(target, "old contents that are longer"));

    const char next[] = "new";
    ASSERT_TRUE(writeFileAtomically(target, next, 3));
    EXPECT_EQ(contentOf(target), "new");
    ASSERT_TRUE(writeFileAtomically(target, nullptr, 0));
    EXPECT_EQ(contentOf(target), "");
    EXPECT_EQ(entryCount(temp.path()), 1);
}

TEST(WriteFileAtomically, FailsWithoutTouchingTheOldFileWhenTheTargetCannotBeReplaced) {
    TempFolder temp;
    ASSERT_TRUE(writeFixture(temp / "plain", "plain file"));
    ASSERT_EQ(::mkdir((temp / "folder").c_str(), 0700), 0);
    ASSERT_TRUE(writeFixture(temp / "folder/inside", "kept"));

    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {temp / "missing/store.plist", "missing folder"},
        {temp / "plain/store.plist", "parent is a file"},
        {temp / "folder", "target is a non-empty folder"},
        {temp / "folder/", "trailing slash"},
        {"", "empty path"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(writeFileAtomically(c.path, "x", 1)) << c.why;
    }
    EXPECT_EQ(contentOf(temp / "plain"), "plain file");
    EXPECT_EQ(contentOf(temp / "folder/inside"), "kept");
    EXPECT_EQ(entryCount(temp.path()), 2);
    EXPECT_EQ(entryCount(temp / "folder"), 1);
}

TEST(WriteFileAtomically, FailsInAReadOnlyFolderAndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder temp;
    std::string folder = temp / "locked";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(writeFixture(folder + "/store.plist", "previous"));
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);

    EXPECT_FALSE(writeFileAtomically(folder + "/store.plist", "next", 4));
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(contentOf(folder + "/store.plist"), "previous");
    EXPECT_EQ(entryCount(folder), 1);
}

// A full disk, made with a file-size limit in a child process: the write fails part
// way and the previous file must come through whole.
TEST(WriteFileAtomically, AWriteCutShortByAFullDiskKeepsTheOldFile) {
    TempFolder temp;
    std::string target = temp / "store.plist";
    std::string previous(4096, 'p');
    ASSERT_TRUE(writeFixture(target, previous));

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            1000, 1000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string next(8192, 'n');
        ::_exit(writeFileAtomically(target, next.data(), next.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was reported as a success";
    EXPECT_EQ(contentOf(target), previous);
    EXPECT_EQ(entryCount(temp.path()), 1);
}

// The rename went through, so the new content is what the file holds: the write
// must say so, and tell that only its durability is in doubt.
TEST(WriteFileAtomically, AFolderThatCannotBeSyncedAfterTheRenameStillReportsTheNewContent) {
    TempFolder temp;
    std::string target = temp / "store.plist";
    ASSERT_TRUE(writeFixture(target, "old"));
    WriteStatus status;
    {
        testing::SyncFaultScope fault(temp.path(), EIO, true);
        EXPECT_TRUE(writeFileAtomically(target, "new", 3, &status));
    }
    EXPECT_TRUE(status.folderNotSynced);
    EXPECT_EQ(status.error, EIO);
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(entryCount(temp.path()), 1);

    // A file that cannot be synced is a failure: the old content stays.
    {
        testing::SyncFaultScope fault(temp.path(), ENOSPC);
        EXPECT_FALSE(writeFileAtomically(target, "newer", 5, &status));
    }
    EXPECT_EQ(status.error, ENOSPC);
    EXPECT_FALSE(status.folderNotSynced);
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(entryCount(temp.path()), 1);

    EXPECT_TRUE(writeFileAtomically(target, "last", 4, &status));
    EXPECT_EQ(status.error, 0);
    EXPECT_FALSE(status.folderNotSynced);
}

// A process id that no longer runs: a child that has exited and been reaped.
pid_t goneProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(RemoveStaleTemporaryFiles, RemovesOnlyTheLeftoversOfProcessesThatAreGone) {
    TempFolder temp;
    const std::string gone = std::to_string(goneProcess());
    const std::string own = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"store.plist.tmp." + gone + ".0", true},
        {"store.plist.tmp." + gone + ".417", true},
        {"store.plist.tmp." + own + ".3", false}, // a write of this process
        {"store.plist.tmp.1.3", false},           // a process that still runs
        {"store.plist.tmp." + gone + ".3.bak", false},
        {"store.plist.tmp." + gone, false},
        {"store.plist.tmp.x.3", false},
        {"store.plist.tmp.0" + gone + ".3", false},
        {"other.plist.tmp." + gone + ".3", false},
        {"store.plist", false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(writeFixture(temp / c.name, "x")) << c.name;
    ASSERT_EQ(::mkdir((temp / ("store.plist.tmp." + gone + ".9")).c_str(), 0700), 0);

    EXPECT_EQ(removeStaleTemporaryFilesAt(AT_FDCWD, temp / "store.plist"), 2);
    for (const Case& c : cases)
        EXPECT_EQ(::access((temp / c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_EQ(::access((temp / ("store.plist.tmp." + gone + ".9")).c_str(), F_OK), 0) << "a folder";
    EXPECT_EQ(removeStaleTemporaryFilesAt(AT_FDCWD, temp / "missing/store.plist"), 0);
}

TEST(RemoveFileDurably, RemovesTheFileAndCountsAMissingOneAsGone) {
    TempFolder temp;
    ASSERT_TRUE(writeFixture(temp / "file", "x"));
    ASSERT_EQ(::mkdir((temp / "folder").c_str(), 0700), 0);
    ASSERT_TRUE(writeFixture(temp / "folder/inside", "x"));
    int error = -1;
    EXPECT_TRUE(removeFileDurablyAt(AT_FDCWD, temp / "file", &error));
    EXPECT_EQ(error, 0);
    EXPECT_NE(::access((temp / "file").c_str(), F_OK), 0);
    EXPECT_TRUE(removeFileDurablyAt(AT_FDCWD, temp / "file"));
    EXPECT_FALSE(removeFileDurablyAt(AT_FDCWD, temp / "folder", &error));
    EXPECT_NE(error, 0);
    EXPECT_EQ(::access((temp / "folder/inside").c_str(), F_OK), 0);
    EXPECT_FALSE(removeFileDurablyAt(AT_FDCWD, ""));
}

TEST(RemoveStaleTemporaryFiles, InAFolderRemovesTheLeftoversOfEveryTarget) {
    TempFolder temp;
    const std::string gone = std::to_string(goneProcess());
    const std::string own = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"a.bin.tmp." + gone + ".0", true},      {"b.tmp." + gone + ".12", true},
        {"a.bin.tmp." + own + ".1", false},      {".tmp." + gone + ".1", false}, // no target
        {"a.bin.tmp." + gone + ".1.bak", false}, {"a.bin", false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(writeFixture(temp / c.name, "x")) << c.name;

    EXPECT_EQ(removeStaleTemporaryFilesIn(temp.path()), 2);
    for (const Case& c : cases)
        EXPECT_EQ(::access((temp / c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_EQ(removeStaleTemporaryFilesIn(temp / "missing"), 0);
    EXPECT_EQ(removeStaleTemporaryFilesIn(""), 0);
}

} // namespace
} // namespace host
