/*
 * Checks the folder operations of FileUtils on a real disk: creating nested folders, finding
 * folders through search paths, removing trees and files, and renaming and sizing files. Each test
 * works in an absolute folder outside the temporary bundle. The root-removal guard runs in a
 * forked child confined with chroot, so a guard that fails can only empty a throwaway folder.
 */
#include "ember/foundation/files/FileUtils.h"

#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ember::FileUtils;
namespace fs = std::filesystem;

namespace {

class FileUtilsDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bundle_.root().empty());
        work_ = bundle_.makeOutsideFolder("work");
        ASSERT_FALSE(work_.empty());
    }

    FileUtils* files() { return bundle_.files(); }

    TempBundle bundle_;
    std::string work_; // absolute, ends in "/"
};

TEST_F(FileUtilsDirectoryTest, CreateDirectoryMakesEveryMissingFolder) {
    // Every missing level of the path is created. Asking again for a folder that already exists,
    // with or without the trailing slash, still returns true.
    EXPECT_TRUE(files()->createDirectory(work_ + "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(work_ + "a/b/c"));
    EXPECT_TRUE(files()->isDirectoryExist(work_ + "a/b/c"));
    EXPECT_TRUE(files()->createDirectory(work_ + "a/b/c"));
    EXPECT_TRUE(files()->createDirectory(work_ + "a\\d"));
    EXPECT_TRUE(fs::is_directory(work_ + "a\\d")); // "\" is an ordinary character on Linux
}

TEST_F(FileUtilsDirectoryTest, CreateDirectoryFailsWhereAFileStands) {
    bundle_.write("../work/plain", "x");
    // A regular file where a folder should be makes creation fail, both at the last level and as a
    // parent, and the file is left in place.
    EXPECT_FALSE(files()->createDirectory(work_ + "plain"));
    EXPECT_FALSE(files()->createDirectory(work_ + "plain/sub/"));
    EXPECT_TRUE(fs::is_regular_file(work_ + "plain"));
}

TEST_F(FileUtilsDirectoryTest, IsDirectoryExistTriesEachSearchPath) {
    fs::create_directories(work_ + "levels/hd");
    EXPECT_FALSE(files()->isDirectoryExist("levels"));
    files()->addSearchPath(work_);
    EXPECT_TRUE(files()->isDirectoryExist("levels"));
    EXPECT_FALSE(files()->isDirectoryExist("nothing"));
    EXPECT_FALSE(files()->isDirectoryExist(work_ + "nothing"));
    // A file is not a folder.
    bundle_.write("../work/file", "x");
    EXPECT_FALSE(files()->isDirectoryExist(work_ + "file"));
}

TEST_F(FileUtilsDirectoryTest, RemoveDirectoryRemovesTheTreeButNotWhatLinksPointAt) {
    bundle_.write("../work/tree/a.txt", "a");
    bundle_.write("../work/tree/sub/deeper/b.txt", "b");
    bundle_.write("../work/kept/c.txt", "c");
    fs::create_directory_symlink(work_ + "kept", work_ + "tree/link");

    // Without the trailing "/" the call returns false and nothing is removed; the path must end in
    // a slash.
    EXPECT_FALSE(files()->removeDirectory(work_ + "tree"));
    EXPECT_TRUE(fs::exists(work_ + "tree/sub/deeper/b.txt"));

    EXPECT_TRUE(files()->removeDirectory(work_ + "tree/"));
    EXPECT_FALSE(fs::exists(work_ + "tree"));
    // The link inside the tree is removed, not followed, so the folder it points at keeps its
    // file.
    EXPECT_TRUE(fs::exists(work_ + "kept/c.txt"));

    EXPECT_FALSE(files()->removeDirectory(work_ + "missing/"));
    EXPECT_FALSE(files()->removeDirectory(""));
}

// Runs in a child confined to `jail` (chroot), so that a guard that fails can
// only empty the jail. 77: the child could not be confined.
int removeRootInJail(const std::string& jail) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::chroot(jail.c_str()) != 0) {
            // Not root: an unprivileged user namespace grants the right.
            if (::unshare(CLONE_NEWUSER) != 0 || ::chroot(jail.c_str()) != 0) ::_exit(77);
        }
        // After chroot the working folder can still lie outside the jail, so it is moved to the
        // new root before any relative path is tried.
        if (::chdir("/") != 0) ::_exit(77);
        FileUtils* files = FileUtils::getInstance();
        int refused = 0;
        // Six spellings of the root, absolute and relative. Each must be refused for the child to
        // exit with 0, and _exit ends the child without running exit handlers copied from the test
        // process.
        for (const char* path : {"/", "//", "/sub/../", "/./", "./", "sub/../"}) {
            if (!files->removeDirectory(path)) ++refused;
        }
        ::_exit(refused == 6 ? 0 : 1);
    }
    int status = 0;
    // Returns -1 for a failed fork, a failed wait or a child that did not exit normally. Otherwise
    // it returns the child's exit code, where 77 means it could not be confined.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(FileUtilsDirectoryTest, RemoveDirectoryRefusesTheFileSystemRoot) {
    const std::string jail = work_ + "jail";
    bundle_.write("../work/jail/sub/sentinel", "still here");
    const int result = removeRootInJail(jail);
    if (result == 77) GTEST_SKIP() << "cannot confine a child process here";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(jail + "/sub/sentinel"));
}

TEST_F(FileUtilsDirectoryTest, RemoveAndRenameFiles) {
    bundle_.write("../work/old.txt", "x");
    EXPECT_TRUE(files()->renameFile(work_, "old.txt", "new.txt"));
    EXPECT_TRUE(fs::exists(work_ + "new.txt"));
    EXPECT_FALSE(files()->renameFile(work_, "old.txt", "other.txt"));
    // Removing a file that is already gone returns false.
    EXPECT_TRUE(files()->removeFile(work_ + "new.txt"));
    EXPECT_FALSE(files()->removeFile(work_ + "new.txt"));
}

TEST_F(FileUtilsDirectoryTest, FileSizes) {
    bundle_.write("Level_1/seven.bin", "1234567");
    files()->addSearchPath("Level_1");
    struct Case {
        std::string name;
        long expected;
    };
    // A missing relative name gives 0, while a missing absolute path gives -1. seven.bin is found
    // through the Level_1 search path.
    const std::vector<Case> cases = {
        {"seven.bin", 7},
        {"missing.bin", 0},
        {bundle_.path("Level_1/seven.bin"), 7},
        {"/no/such/file", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files()->getFileSize(c.name), c.expected) << c.name;
}

} // namespace
