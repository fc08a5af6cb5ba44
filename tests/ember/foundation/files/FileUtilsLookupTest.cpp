/*
 * Checks how FileUtils turns a name into a full path. Search paths form the outer loop and
 * resolution folders the inner one, the folder part of a name goes under each, and a lookup
 * dictionary can swap the name first. Found paths are cached under the name as requested, but
 * misses are not. Adding a path keeps the cache, while setting paths or a dictionary empties it.
 * The tests also check how the path lists are normalised and that destroyInstance starts over.
 */
#include "ember/foundation/files/FileUtils.h"

#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using ember::FileUtils;
using ember::Value;
using ember::ValueMap;

namespace {

// Folder names added as search paths in turn; only Level_1 holds files in these tests.
const std::vector<std::string> kGameFolders = {"SelectLevel", "Level_1",   "Game_Level_2", "Game_Level_3",
                                               "L_6",         "Man2",      "RenWu",        "Music",
                                               "music_new",   "OtherLayer"};

class FileUtilsLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(bundle_.root().empty()); }

    FileUtils* files() { return bundle_.files(); }

    TempBundle bundle_;
};

TEST_F(FileUtilsLookupTest, StartsWithTheBundleTopOnly) {
    EXPECT_EQ(files()->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(files()->getSearchResolutionsOrder(), std::vector<std::string>{""});
}

TEST_F(FileUtilsLookupTest, GameFoldersFindFilesAndTheTopComesFirst) {
    const std::string onlyInLevel = bundle_.write("Level_1/door.png", "door");
    const std::string atTop = bundle_.write("both.png", "top");
    bundle_.write("Level_1/both.png", "level");
    for (const std::string& folder : kGameFolders)
        files()->addSearchPath(folder);

    EXPECT_EQ(files()->fullPathForFilename("door.png"), onlyInLevel);
    // The bundle top "" stays first even after other folders are added, so the top copy of
    // both.png wins.
    EXPECT_EQ(files()->fullPathForFilename("both.png"), atTop);
    EXPECT_EQ(files()->fullPathForFilename("nowhere.png"), "");

    // The second request is answered from the cache, even with the file gone.
    ASSERT_EQ(std::remove(onlyInLevel.c_str()), 0);
    EXPECT_EQ(files()->fullPathForFilename("door.png"), onlyInLevel);
    // purgeCachedEntries drops the stale answer, so the next lookup finds that the file is gone.
    files()->purgeCachedEntries();
    EXPECT_EQ(files()->fullPathForFilename("door.png"), "");
}

TEST_F(FileUtilsLookupTest, FolderPartOfTheNameGoesUnderEachSearchPath) {
    const std::string inLevel = bundle_.write("Level_1/img/a.png", "a");
    files()->addSearchPath("Level_1");
    EXPECT_EQ(files()->fullPathForFilename("img/a.png"), inLevel);
    // A search path does not find a file in a subfolder by its bare name.
    EXPECT_EQ(files()->fullPathForFilename("a.png"), "");
}

TEST_F(FileUtilsLookupTest, SearchPathsAreTheOuterLoopResolutionFoldersTheInner) {
    const std::string atTop = bundle_.write("x.png", "top");
    bundle_.write("Level_1/hd/x.png", "level hd");
    const std::string nested = bundle_.write("Level_1/img/hd/y.png", "y");
    files()->setSearchPaths({"", "Level_1"});
    files()->setSearchResolutionsOrder({"hd"});

    // With paths {"", "Level_1"} and resolutions {"hd/", ""}, the top is tried first as hd/x.png
    // and then as x.png. That finds the top copy before Level_1/hd/x.png is ever reached.
    EXPECT_EQ(files()->fullPathForFilename("x.png"), atTop);
    // The resolution folder sits between the name's folder part and its file.
    EXPECT_EQ(files()->fullPathForFilename("img/y.png"), nested);
}

TEST_F(FileUtilsLookupTest, SearchPathsAreNormalised) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> stored;
    };
    // Each path gets a trailing slash, and "" is appended when it is missing, so {"Level_1"}
    // becomes {"Level_1/", ""}; an empty list becomes {""}.
    const std::vector<Case> cases = {
        {{"Level_1"}, {"Level_1/", ""}},
        {{"", "Music/"}, {"", "Music/"}},
        {{"/abs/folder", "a"}, {"/abs/folder/", "a/", ""}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        files()->setSearchPaths(c.given);
        EXPECT_EQ(files()->getSearchPaths(), c.stored) << c.given.size() << " paths";
    }

    files()->setSearchPaths({"a"});
    files()->addSearchPath("b", true);
    files()->addSearchPath("a");
    // Adding at the front prepends, adding without it appends after "", and the duplicate "a/" is
    // kept.
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{"b/", "a/", "", "a/"}));

    // Handing back its own array keeps it as it was.
    files()->setSearchPaths(files()->getSearchPaths());
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{"b/", "a/", "", "a/"}));
}

TEST_F(FileUtilsLookupTest, ResolutionFoldersAreNormalised) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> stored;
    };
    const std::vector<Case> cases = {
        {{"hd"}, {"hd/", ""}},
        {{"", "hd"}, {"", "hd/"}},
        {{"hd/", "sd"}, {"hd/", "sd/", ""}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        files()->setSearchResolutionsOrder(c.given);
        EXPECT_EQ(files()->getSearchResolutionsOrder(), c.stored) << c.given.size() << " folders";
    }

    files()->setSearchResolutionsOrder({"hd"});
    files()->addSearchResolutionsOrder("ipad", true);
    files()->addSearchResolutionsOrder("", false);
    // Resolution folders follow the same rules; adding "" at the back appends it even though one
    // is already there.
    EXPECT_EQ(files()->getSearchResolutionsOrder(), (std::vector<std::string>{"ipad/", "hd/", "", ""}));
}

TEST_F(FileUtilsLookupTest, AddingAPathKeepsCachedAnswersSettingPathsDropsThem) {
    const std::string atTop = bundle_.write("key.png", "top");
    const std::string inLevel = bundle_.write("Level_1/key.png", "level");
    EXPECT_EQ(files()->fullPathForFilename("key.png"), atTop);

    files()->addSearchPath("Level_1", true);
    // The added path would now find Level_1/key.png, but the answer cached before is still
    // returned.
    EXPECT_EQ(files()->fullPathForFilename("key.png"), atTop);

    files()->setSearchPaths(files()->getSearchPaths());
    // Setting the same paths empties the cache, and Level_1/ now comes first.
    EXPECT_EQ(files()->fullPathForFilename("key.png"), inLevel);

    files()->setSearchResolutionsOrder({"hd"});
    files()->setSearchPaths({""});
    // With only "" as search path and "hd/" then "" as resolutions, the top file is found again.
    EXPECT_EQ(files()->fullPathForFilename("key.png"), atTop);
}

TEST_F(FileUtilsLookupTest, MissesAreNotCached) {
    EXPECT_EQ(files()->fullPathForFilename("late.png"), "");
    EXPECT_FALSE(files()->isFileExist("late.png"));
    const std::string late = bundle_.write("late.png", "x");
    // Because misses are not cached, the file written after the failed lookups is found straight
    // away.
    EXPECT_EQ(files()->fullPathForFilename("late.png"), late);
    EXPECT_TRUE(files()->isFileExist("late.png"));
}

TEST_F(FileUtilsLookupTest, EmptyAndAbsoluteNames) {
    EXPECT_EQ(files()->fullPathForFilename(""), "");
    // An absolute name comes back unchanged even when nothing is there; whether it exists is a
    // separate check.
    EXPECT_EQ(files()->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_FALSE(files()->isFileExist("/no/such/file.png"));
    EXPECT_FALSE(files()->isFileExist(""));

    const std::string real = bundle_.write("real.png", "x");
    EXPECT_EQ(files()->fullPathForFilename(real), real);
    EXPECT_TRUE(files()->isFileExist(real));
    EXPECT_TRUE(files()->isAbsolutePath("/a"));
    EXPECT_FALSE(files()->isAbsolutePath("a/b"));
    // An empty name does not count as absolute.
    EXPECT_FALSE(files()->isAbsolutePath(""));
}

TEST_F(FileUtilsLookupTest, AbsoluteSearchPathsAreLookedUpOnDisk) {
    const std::string outside = bundle_.makeOutsideFolder("extra");
    ASSERT_FALSE(outside.empty());
    // The trailing slash is cut off to show that an absolute search path is normalised like a
    // relative one and searched on disk, not in the bundle.
    files()->addSearchPath(outside.substr(0, outside.size() - 1));
    bundle_.write("../extra/sub/b.png", "b");

    EXPECT_EQ(files()->fullPathForFilename("sub/b.png"), outside + "sub/b.png");
    EXPECT_EQ(files()->fullPathForFilename("sub/c.png"), "");
}

TEST_F(FileUtilsLookupTest, LookupDictionaryMapsNamesAndTheCacheKeepsTheRequestedName) {
    const std::string target = bundle_.write("real.png", "x");
    ValueMap lookup;
    lookup["alias.png"] = Value("real.png");
    files()->setFilenameLookupDictionary(lookup);

    EXPECT_EQ(files()->fullPathForFilename("alias.png"), target);
    // Cached under "alias.png": still answered once the file is gone.
    ASSERT_EQ(std::remove(target.c_str()), 0);
    EXPECT_EQ(files()->fullPathForFilename("alias.png"), target);
    // The real name was never looked up itself, and the file is gone, so it misses.
    EXPECT_EQ(files()->fullPathForFilename("real.png"), "");

    // A new dictionary empties the cache.
    files()->setFilenameLookupDictionary(lookup);
    EXPECT_EQ(files()->fullPathForFilename("alias.png"), "");
}

// The dictionary file is applied only when metadata is a map with version 1 and filenames is a
// map. In every other case, and for a missing file, the cleared dictionary stays empty and the
// alias misses.
TEST_F(FileUtilsLookupTest, LookupDictionaryFileNeedsVersionOne) {
    const std::string target = bundle_.write("real.png", "x");
    auto plist = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
               "</dict></plist>\n";
    };
    const std::string filenames =
        "<key>filenames</key><dict><key>alias.png</key><string>real.png</string></dict>";
    struct Case {
        const char* name;
        std::string body;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"version 1", "<key>metadata</key><dict><key>version</key><integer>1</integer></dict>" + filenames,
         true},
        {"version 2", "<key>metadata</key><dict><key>version</key><integer>2</integer></dict>" + filenames,
         false},
        {"no metadata", filenames, false},
        {"metadata not a map", "<key>metadata</key><integer>1</integer>" + filenames, false},
        {"filenames not a map",
         "<key>metadata</key><dict><key>version</key><integer>1</integer></dict><key>filenames</"
         "key><string>x</string>",
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty dictionary, which also empties the cache left by the case
        // before.
        files()->setFilenameLookupDictionary(ValueMap());
        bundle_.write("lookup.plist", plist(c.body));
        files()->loadFilenameLookupDictionaryFromFile("lookup.plist");
        EXPECT_EQ(files()->fullPathForFilename("alias.png"), c.applied ? target : "") << c.name;
    }

    files()->setFilenameLookupDictionary(ValueMap());
    files()->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(files()->fullPathForFilename("alias.png"), "");
}

TEST_F(FileUtilsLookupTest, FullPathFromRelativeFile) {
    struct Case {
        const char* name;
        const char* relativeTo;
        const char* expected;
    };
    // The folder part of relativeTo, up to its last slash, is put in front of the name after the
    // lookup dictionary has mapped it. So "fonts/a.fnt" adds "fonts/", and "a.fnt" adds nothing.
    const std::vector<Case> cases = {
        {"x.png", "fonts/a.fnt", "fonts/x.png"},
        {"x.png", "a.fnt", "x.png"},
        {"x.png", "/abs/fonts/a.fnt", "/abs/fonts/x.png"},
        {"alias.png", "fonts/", "fonts/real.png"},
    };
    ValueMap lookup;
    lookup["alias.png"] = Value("real.png");
    files()->setFilenameLookupDictionary(lookup);
    for (const Case& c : cases) {
        EXPECT_EQ(files()->fullPathFromRelativeFile(c.name, c.relativeTo), c.expected)
            << c.name << " " << c.relativeTo;
    }
}

TEST_F(FileUtilsLookupTest, DestroyInstanceStartsOver) {
    files()->addSearchPath("Level_1");
    files()->setWritablePath("/somewhere/");
    // The next files() call gets a new instance, which starts again with only the bundle top as
    // search path and without the chosen writable path.
    FileUtils::destroyInstance();
    EXPECT_EQ(files()->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_NE(files()->getWritablePath(), "/somewhere/");
}

TEST_F(FileUtilsLookupTest, NotifyMissingFileFlagIsKept) {
    EXPECT_TRUE(files()->isNotifyMissingFile());
    files()->setNotifyMissingFile(false);
    EXPECT_FALSE(files()->isNotifyMissingFile());
    // Sets the flag back to its starting value.
    files()->setNotifyMissingFile(true);
}

} // namespace
