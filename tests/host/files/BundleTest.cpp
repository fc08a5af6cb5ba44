/*
 * Checks the main bundle's resource lookup against a temporary tree whose root is set before each
 * test and cleared by ProcessState::resetAll after it. Lookups must find only existing regular
 * files under the root, refuse every spelling that leaves it, strip a trailing slash from the
 * root, and find nothing without one; pathExists and executableFolder are checked alongside.
 */
#include "host/files/Bundle.h"

#include "host/app/ProcessState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace host {
namespace {

using testing::TempFolder;
using testing::writeFixture;

// <temp>/secret.txt sits beside the bundle, so any way out of the root would find it.
class BundleLookup : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_ / "bundle";
        // Parents come before children in this list because each mkdir makes only one level; a
        // failed ASSERT returns from SetUp.
        for (const char* folder : {"bundle", "bundle/images", "bundle/images/deep", "bundle/Level_1"})
            ASSERT_EQ(::mkdir((temp_ / folder).c_str(), 0700), 0);
        for (const char* file :
             {"secret.txt", "bundle/a.png", "bundle/images/b.png", "bundle/images/deep/c.png"})
            ASSERT_TRUE(writeFixture(temp_ / file, file));
        // Bundle::main() is shared by the whole process, so TearDown's resetAll keeps this root
        // from reaching the next test.
        Bundle::main().setRoot(root_);
    }
    void TearDown() override { ProcessState::resetAll(); }

    TempFolder temp_;
    std::string root_;
};

TEST_F(BundleLookup, FindsFilesInTheRootAndItsFolders) {
    struct Case {
        const char* file;
        const char* folder;
        const char* found; // relative to the root, "" for not found
    };
    // A folder with or without a trailing slash gives one path; names are case-sensitive; folders,
    // an empty name or a file outside the given folder find nothing.
    const Case cases[] = {
        {"a.png", "", "a.png"},
        {"b.png", "images", "images/b.png"},
        {"b.png", "images/", "images/b.png"},
        {"c.png", "images/deep/", "images/deep/c.png"},
        {"deep/c.png", "images", "images/deep/c.png"},
        {"missing.png", "", ""},
        {"b.png", "", ""},
        {"B.png", "images", ""},
        {"b.png", "Images/", ""},
        {"", "images", ""},
        {"deep", "images", ""},
        {"Level_1", "", ""},
    };
    for (const Case& c : cases) {
        // For example {"b.png", "images"} expects root_ + "/images/b.png".
        std::string expected = *c.found ? root_ + "/" + c.found : "";
        EXPECT_EQ(Bundle::main().pathForResource(c.file, c.folder), expected)
            << "file \"" << c.file << "\" in \"" << c.folder << "\"";
    }
}

TEST_F(BundleLookup, NeverLeavesTheRoot) {
    const std::string outside = temp_.path() + "/";
    struct Case {
        const char* file;
        const char* folder;
    };
    // "images/.." would land on the real root/a.png, yet it is still expected to be refused.
    const Case cases[] = {
        {"secret.txt", ".."},
        {"secret.txt", "../"},
        {"../secret.txt", ""},
        {"../../secret.txt", "images"},
        {"a.png", "images/.."},
        {"b.png", "/images"},
        {"b.png", "/"},
        {"/a.png", ""},
        {"secret.txt", outside.c_str()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bundle::main().pathForResource(c.file, c.folder), "")
            << "file \"" << c.file << "\" in \"" << c.folder << "\"";
    }
}

TEST_F(BundleLookup, ARootGivenWithATrailingSlashJoinsOnce) {
    // The trailing slash is dropped, so joining gives one slash, not two.
    Bundle::main().setRoot(root_ + "/");
    EXPECT_EQ(Bundle::main().root(), root_);
    EXPECT_EQ(Bundle::main().pathForResource("b.png", "images"), root_ + "/images/b.png");
}

TEST_F(BundleLookup, FindsNothingWithoutARoot) {
    Bundle::main().setRoot("");
    EXPECT_EQ(Bundle::main().pathForResource("a.png", ""), "");
}

TEST_F(BundleLookup, PathExistsAnswersFilesAndFoldersAtAbsolutePaths) {
    EXPECT_TRUE(pathExists(root_ + "/a.png"));
    EXPECT_TRUE(pathExists(root_ + "/images"));
    EXPECT_FALSE(pathExists(root_ + "/missing.png"));
    // A relative spelling of an existing fixture answers false.
    EXPECT_FALSE(pathExists("bundle/a.png"));
    EXPECT_FALSE(pathExists(""));
}

TEST(Bundle, ExecutableFolderIsTheFolderOfTheRunningProgram) {
    std::string folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    // The running test binary is expected to be named host_tests.
    EXPECT_TRUE(pathExists(folder + "/host_tests"));
}

} // namespace
} // namespace host
