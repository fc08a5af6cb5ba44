/*
 * Tests UserDefaults, the key–value store kept as a property-list file in the preferences folder
 * that DataFolders sets up. Each test starts from ProcessState::resetAll with a fresh TempFolder
 * as data root. restart imitates a new process by dropping the loaded store and reading it again
 * from disk, so a test can tell what reached the file from what was only held in memory. The tests
 * cover typed round trips, cross-type reads, when writes reach disk, damaged or unreadable stores,
 * symbolic links at the store or in the data folder's path, a second process claiming the same
 * folder, surviving SIGKILL, stale temporary files, stderr reports, and languages from locale
 * variables. fork, pipes, descriptor limits and injected sync faults make the system fail in
 * controlled ways.
 */
#include "host/defaults/UserDefaults.h"

#include "host/app/ProcessState.h"
#include "host/files/DataFolders.h"
#include "host/files/FileIO.h"
#include "tests/support/SyncFaults.h"
#include "tests/support/TempFolder.h"

#include <dirent.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

using testing::readFixture;
using testing::TempFolder;
using testing::writeFixture;

// Lists the entries of a folder whose names start with prefix, in readdir's order and not sorted.
// A folder that cannot be opened gives an empty list, and a name shorter than the prefix never
// matches.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::resetAll();
        // The data root is temp_, so every store path of a test lives under it.
        ASSERT_TRUE(DataFolders::setUp(temp_.path()));
    }
    void TearDown() override { ProcessState::resetAll(); }

    // A simulated restart: the loaded store is dropped unwritten and read again
    // from the data folder the new process is started with, the one of now.
    UserDefaults& restart() {
        // resetAll forgets the folders that were set up, so the root is read first and set up
        // again afterwards.
        const std::string dataFolder = DataFolders::root();
        ProcessState::resetAll();
        DataFolders::setUp(dataFolder);
        return UserDefaults::standard();
    }

    // Built from DataFolders on its own, so the test can check UserDefaults' own storePath against
    // it.
    std::string storePath() const { return DataFolders::preferences() + "/com.morvane.game.plist"; }

    TempFolder temp_;
};

TEST_F(UserDefaultsTest, SynchronisedKeysComeBackWithTheirTypes) {
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.storePath(), storePath());
    defaults.setBool("g_first_use", true);
    defaults.setInteger("hint_count", 6);
    // 2^40 does not fit in 32 bits, so this checks that 64-bit integers come back whole.
    defaults.setInteger("big", INT64_C(1) << 40);
    ASSERT_TRUE(defaults.synchronize());

    PlistValue file;
    ASSERT_TRUE(readPropertyListFile(storePath(), file));
    // Read from the file directly: a bool must be stored as a boolean and not as an integer.
    EXPECT_EQ(file.find("g_first_use")->kind(), PlistValue::Kind::Boolean);
    EXPECT_EQ(file.find("hint_count")->kind(), PlistValue::Kind::Integer);

    UserDefaults& again = restart();
    EXPECT_TRUE(again.boolForKey("g_first_use"));
    EXPECT_EQ(again.integerForKey("hint_count"), 6);
    EXPECT_EQ(again.integerForKey("big"), INT64_C(1) << 40);
}

TEST_F(UserDefaultsTest, ReadsCrossTypeLikeThePhonesNumbers) {
    ASSERT_TRUE(writeFixture(storePath(), R"(<plist version="1.0"><dict>
        <key>yes</key><true/>   <key>no</key><false/>
        <key>three</key><integer>3</integer>   <key>zero</key><integer>0</integer>
        <key>half</key><real>2.5</real>   <key>huge</key><real>1e300</real>
        <key>text</key><string>42</string>   <key>word</key><string>YES</string>
        <key>list</key><array/>
        </dict></plist>)"));
    UserDefaults& defaults = UserDefaults::standard();
    struct Case {
        const char* key;
        bool present;
        bool asBool;
        int64_t asInteger;
    };
    // Numbers are read across types: 2.5 gives integer 2 and true, 1e300 is clamped to INT64_MAX,
    // "42" gives 42, and "YES" is true but 0. An array is present yet reads false and 0, and an
    // absent key reads the same as zero.
    const Case cases[] = {
        {"yes", true, true, 1},      {"no", true, false, 0},  {"three", true, true, 3},
        {"zero", true, false, 0},    {"half", true, true, 2}, {"huge", true, true, INT64_MAX},
        {"text", true, true, 42},    {"word", true, true, 0}, {"list", true, false, 0},
        {"absent", false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaults.hasObject(c.key), c.present) << c.key;
        EXPECT_EQ(defaults.boolForKey(c.key), c.asBool) << c.key;
        EXPECT_EQ(defaults.integerForKey(c.key), c.asInteger) << c.key;
    }
}

TEST_F(UserDefaultsTest, WritesAreVisibleAtOnceAndReachDiskOnlyWhenFlushed) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("level", 4);
    EXPECT_EQ(defaults.integerForKey("level"), 4);
    EXPECT_TRUE(defaults.hasObject("level"));
    // setInteger only changes memory; without a flush the restart finds the key missing.
    EXPECT_FALSE(restart().hasObject("level")) << "a crash before any flush loses the write";

    UserDefaults::standard().setInteger("level", 5);
    UserDefaults::standard().setBool("g_have_pinglun", true);
    // flushIfDirty writes when there are unsaved changes and reports success.
    EXPECT_TRUE(UserDefaults::standard().flushIfDirty());
    EXPECT_EQ(restart().integerForKey("level"), 5);
    EXPECT_TRUE(UserDefaults::standard().boolForKey("g_have_pinglun"));

    // A removal is itself a change that waits for the next flush; the other key must stay.
    UserDefaults::standard().removeObject("level");
    ASSERT_TRUE(UserDefaults::standard().flushIfDirty());
    EXPECT_FALSE(restart().hasObject("level"));
    EXPECT_TRUE(UserDefaults::standard().hasObject("g_have_pinglun"));
}

TEST_F(UserDefaultsTest, RemovingTheDomainWritesThroughAtOnce) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("level", 9);
    ASSERT_TRUE(defaults.synchronize());
    // Unlike setInteger, removing the domain reaches disk without synchronize, and the store still
    // takes new keys afterwards.
    ASSERT_TRUE(defaults.removePersistentDomain());
    EXPECT_FALSE(defaults.hasObject("level"));
    EXPECT_FALSE(restart().hasObject("level"));
    UserDefaults::standard().setInteger("level", 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey("level"), 1);
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndStaysDirtyForTheNextFlush) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("level", 2);
    {
        // While the scope lasts, syncs under the preferences folder fail with ENOSPC, so both the
        // forced and the conditional save fail. The change must stay pending, so the flush after
        // the scope still writes it.
        testing::SyncFaultScope fault(DataFolders::preferences(), ENOSPC);
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(defaults.flushIfDirty());
    }
    EXPECT_TRUE(defaults.flushIfDirty());
    EXPECT_EQ(restart().integerForKey("level"), 2);
}

TEST_F(UserDefaultsTest, KeysOfOtherKindsInTheFileSurviveARewrite) {
    ASSERT_TRUE(writeFixture(storePath(), R"(<plist version="1.0"><dict>
        <key>AppleLanguages</key><array><string>fr-FR</string><string>en</string></array>
        <key>note</key><string>keep me</string></dict></plist>)"));
    UserDefaults& defaults = UserDefaults::standard();
    // The languages array is read from the store file itself, and the rewrite must keep it and the
    // string key untouched.
    EXPECT_EQ(defaults.preferredLanguages(), (std::vector<std::string>{"fr-FR", "en"}));
    defaults.setBool("flag", true);
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults& again = restart();
    EXPECT_EQ(again.preferredLanguages(), (std::vector<std::string>{"fr-FR", "en"}));
    EXPECT_TRUE(again.hasObject("note"));
    EXPECT_TRUE(again.boolForKey("flag"));
}

TEST_F(UserDefaultsTest, ACorruptStoreIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"\x89garbage\x00\x01 not a plist at all", "garbage"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>level</key><integer>7</in",
         "truncated XML"},
        {"<plist version=\"1.0\"><array><integer>7</integer></array></plist>", "root is not a dictionary"},
        {"", "empty file"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        // Each case gets its own data root, so files moved aside by earlier cases are not counted.
        ASSERT_TRUE(DataFolders::setUp(temp.path()));
        ASSERT_TRUE(writeFixture(storePath(), c.bytes));

        UserDefaults& defaults = restart();
        EXPECT_FALSE(defaults.hasObject("level")) << c.why;
        // foundDamaged tells the loaded store started empty because the file was moved aside.
        EXPECT_TRUE(defaults.foundDamaged()) << c.why;
        std::vector<std::string> aside =
            namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-");
        ASSERT_EQ(aside.size(), 1u) << c.why;
        std::string kept;
        ASSERT_TRUE(readWholeFile(DataFolders::preferences() + "/" + aside[0], kept));
        // The moved-aside copy holds exactly the damaged bytes, including the empty file.
        EXPECT_EQ(kept, c.bytes) << c.why;

        defaults.setInteger("level", 1);
        ASSERT_TRUE(defaults.synchronize()) << c.why;
        EXPECT_EQ(restart().integerForKey("level"), 1) << c.why;
        // A fresh store written after the damage loads cleanly, and the file moved aside earlier
        // is neither reused nor overwritten.
        EXPECT_FALSE(UserDefaults::standard().foundDamaged()) << c.why;
        ASSERT_TRUE(readWholeFile(DataFolders::preferences() + "/" + aside[0], kept));
        EXPECT_EQ(kept, c.bytes) << c.why << ": the moved file was written over";
    }
}

// A store the player keeps elsewhere through a symbolic link stays there: the
// link is kept, and its target is written atomically in its own folder.
TEST_F(UserDefaultsTest, AStoreBehindASymbolicLinkIsWrittenWhereTheLinkLeads) {
    const std::string elsewhere = temp_ / "synced";
    ASSERT_TRUE(makeFolders(elsewhere));
    const std::string target = elsewhere + "/game.plist";
    ASSERT_TRUE(writeFixture(
        target, R"(<plist version="1.0"><dict><key>level</key><integer>3</integer></dict></plist>)"));
    ASSERT_EQ(::symlink(target.c_str(), storePath().c_str()), 0);

    UserDefaults& defaults = restart();
    EXPECT_EQ(defaults.integerForKey("level"), 3);
    defaults.setInteger("level", 4);
    ASSERT_TRUE(defaults.synchronize());
    struct stat info {};
    ASSERT_EQ(::lstat(storePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    // Only the link itself is in the preferences folder: no temporary file or copy was left beside
    // it.
    EXPECT_EQ(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist").size(), 1u);
    PlistValue written;
    ASSERT_TRUE(readPropertyListFile(target, written));
    EXPECT_EQ(written.find("level")->integerValue(), 4);
    // The write went through a temporary file next to the target, and none is left once it is
    // done.
    EXPECT_EQ(namesStartingWith(elsewhere, "game.plist.tmp").size(), 0u);
    EXPECT_EQ(restart().integerForKey("level"), 4);
}

// What a link at the store's path leads to is not the game's when it holds no
// store: it is never moved, replaced or written. A file that is no store
// leaves the link set aside as a damaged store would be, and a regular store
// takes its place; what cannot be read as a file at all leaves the link as it
// is, and nothing is saved.
TEST_F(UserDefaultsTest, WhatALinkLeadsToIsNeverMovedOrReplacedWhenItIsNoStore) {
    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> make;
        // Also what synchronize must return: true when the link was set aside and a new store
        // written in its place.
        bool setAside; // else left, and nothing saved
    };
    const Case cases[] = {
        {"someone's notes", [](const std::string& path) { return writeFixture(path, "notes, not a store"); },
         true},
        {"a truncated store",
         [](const std::string& path) { return writeFixture(path, "<plist version=\"1.0\"><dict><key>lev"); },
         true},
        {"an empty file", [](const std::string& path) { return writeFixture(path, ""); }, true},
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }, false},
        {"a named pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, false},
    };
    for (const Case& fixture : cases) {
        SCOPED_TRACE(fixture.what);
        TempFolder temp;
        ProcessState::resetAll();
        ASSERT_TRUE(DataFolders::setUp(temp / "data"));
        const std::string outside = temp / "outside";
        ASSERT_TRUE(makeFolders(outside));
        const std::string target = outside + "/system.conf";
        ASSERT_TRUE(fixture.make(target));
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        struct stat before {};
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        // Only regular files are read; opening a named pipe for reading would block with no
        // writer.
        const std::string bytesBefore = S_ISREG(before.st_mode) ? readFixture(target) : "";
        ASSERT_EQ(::symlink(target.c_str(), storePath().c_str()), 0);

        ::testing::internal::CaptureStderr();
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setInteger("level", 1);
        EXPECT_EQ(defaults.synchronize(), fixture.setAside);
        const std::string said = ::testing::internal::GetCapturedStderr();

        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        // Same inode, mode and modification time: the target was neither replaced, rewritten nor
        // had its mode changed.
        EXPECT_EQ(after.st_ino, before.st_ino) << "it was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(readFixture(target), bytesBefore);
        }
        // Nothing, such as a temporary file or backup, was created in the target's folder.
        EXPECT_EQ(namesStartingWith(outside, "system.conf"), std::vector<std::string>{"system.conf"})
            << "something was put beside it";

        const std::vector<std::string> aside =
            namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-");
        struct stat atPath {};
        ASSERT_EQ(::lstat(storePath().c_str(), &atPath), 0);
        // A folder or pipe cannot be read as a file, so nothing is set aside, the link stays, and
        // the report says it could not be read.
        if (!fixture.setAside) {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(S_ISLNK(atPath.st_mode));
            EXPECT_NE(said.find("could not be read"), std::string::npos) << said;
            continue;
        }
        EXPECT_TRUE(defaults.foundDamaged());
        ASSERT_EQ(aside.size(), 1u);
        // readlink does not end its result with a null byte; the zeroed buffer and size - 1 make
        // sure one follows.
        char named[4096] = {};
        EXPECT_GT(::readlink((DataFolders::preferences() + "/" + aside[0]).c_str(), named, sizeof named - 1),
                  0);
        // The aside entry still points at the target, so the link was moved and the target was not
        // copied.
        EXPECT_EQ(named, target) << "the link itself is set aside";
        // A regular store now stands where the link was.
        EXPECT_TRUE(S_ISREG(atPath.st_mode));
        EXPECT_NE(said.find(target + " is left as it is"), std::string::npos) << said;
        EXPECT_EQ(restart().integerForKey("level"), 1);
    }
}

// The store is reached from the data folder that was set up: whatever is
// later done to that folder's name, nothing is written in a folder that has
// taken the name since. A renamed folder keeps the progress; a deleted one
// cannot, which the failure says.
TEST_F(UserDefaultsTest, TheStoreIsWrittenOnlyInTheFolderThatWasSetUp) {
    const std::string otherPlayers =
        R"(<plist version="1.0"><dict><key>level</key><integer>9</integer></dict></plist>)";
    struct Case {
        const char* what;
        // Changes the folder set up as data, reached as link; true when done.
        std::function<bool(const std::string& data, const std::string& link, const std::string& other)>
            change;
        // For the two deletion cases it is empty: the save then fails, since no folder holds the
        // progress any longer.
        const char* keptIn; // where the progress goes on, relative to the temporary folder; "" for nowhere
    };
    auto removed = [](const std::string& data) {
        std::error_code error;
        // remove_all returns how many entries it removed; a count of 0 or an error means the
        // folder was not deleted.
        return std::filesystem::remove_all(data, error) > 0 && !error;
    };
    const Case cases[] = {
        {"deleted",
         [&](const std::string& data, const std::string&, const std::string&) { return removed(data); }, ""},
        {"deleted, then made again with another player's store",
         [&](const std::string& data, const std::string&, const std::string&) {
             // A new folder with another player's store takes the old path; the next save must not
             // land there.
             return removed(data) && makeFolders(data + "/Library/Preferences") &&
                    writeFixture(data + "/Library/Preferences/com.morvane.game.plist", otherPlayers);
         },
         ""},
        {"renamed",
         [](const std::string& data, const std::string&, const std::string&) {
             return ::rename(data.c_str(), (data + "-moved").c_str()) == 0;
         },
         "data-moved"},
        {"replaced by an empty folder",
         [](const std::string& data, const std::string&, const std::string&) {
             return ::rename(data.c_str(), (data + "-moved").c_str()) == 0 &&
                    ::mkdir(data.c_str(), 0700) == 0;
         },
         "data-moved"},
        {"reached through a link that is re-pointed to another player's folder",
         [](const std::string&, const std::string& link, const std::string& other) {
             // Only the link moves; the data folder found at set-up is untouched, so the progress
             // goes on in "data".
             return ::unlink(link.c_str()) == 0 && ::symlink(other.c_str(), link.c_str()) == 0;
         },
         "data"},
    };
    for (const Case& fixture : cases) {
        SCOPED_TRACE(fixture.what);
        TempFolder temp;
        const std::string data = temp / "data";
        const std::string link = temp / "link";
        const std::string other = temp / "other";
        ASSERT_TRUE(makeFolders(data));
        ASSERT_EQ(::symlink(data.c_str(), link.c_str()), 0);
        ASSERT_TRUE(makeFolders(other + "/Library/Preferences"));
        ASSERT_TRUE(writeFixture(other + "/Library/Preferences/com.morvane.game.plist", otherPlayers));
        ProcessState::resetAll();
        // The data folder is set up through the link, so the test shows which folder the store is
        // tied to once set-up is done.
        ASSERT_TRUE(DataFolders::setUp(link));
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setInteger("level", 1);
        ASSERT_TRUE(defaults.synchronize());

        ASSERT_TRUE(fixture.change(data, link, other));
        // Whatever is at the store's path now, through the link or the re-made folder, must be
        // unchanged by the save.
        const std::string atThePath = readFixture(storePath());
        ::testing::internal::CaptureStderr();
        defaults.setInteger("level", 5);
        const bool saved = defaults.synchronize();
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(readFixture(storePath()), atThePath) << "a save landed in the folder now at the path";
        EXPECT_EQ(readFixture(other + "/Library/Preferences/com.morvane.game.plist"), otherPlayers);
        // Deleted cases: the save must fail, and the report must name the deleted folder.
        if (*fixture.keptIn == '\0') {
            EXPECT_FALSE(saved);
            EXPECT_NE(said.find("(its folder was deleted)"), std::string::npos) << said;
            continue;
        }
        EXPECT_TRUE(saved) << said;
        PlistValue kept;
        // The progress must be in the folder that was set up, wherever it now is: "data-moved"
        // after a rename, "data" when the link was re-pointed.
        ASSERT_TRUE(readPropertyListFile(
            temp / (std::string(fixture.keptIn) + "/Library/Preferences/com.morvane.game.plist"), kept));
        EXPECT_EQ(kept.find("level")->integerValue(), 5);
    }
}

// The child exit statuses of the test below.
constexpr int kRefusedAsWanted = 0;
// The child got the store with no folder reported in use.
constexpr int kNotRefused = 1;
// The child was refused, but named a folder other than heldFolder.
constexpr int kRefusedNamingAnother = 2;

// Starts a copy of the store in a child process on `root`, held as the
// program holds it: whether it is refused, naming `heldFolder`.
int storeClaimFromAnotherProcess(const std::string& root, const std::string& heldFolder) {
    // The child leaves through _exit, so it runs none of the parent's exit handlers. A fork, wait
    // or abnormal end gives -1, which matches none of the three codes.
    const pid_t child = ::fork();
    if (child == 0) {
        // Drops what the forked copy took over from the parent, so the child claims its folders as
        // a fresh process would.
        ProcessState::resetAll();
        // A data folder claim that is not Ready also counts as kNotRefused: the refusal checked is
        // the store's, reported through folderInUse.
        if (DataFolders::setUpHeld(root) != DataFolders::Claim::Ready) ::_exit(kNotRefused);
        const std::string& inUse = UserDefaults::standard().folderInUse();
        ::_exit(inUse.empty() ? kNotRefused : inUse == heldFolder ? kRefusedAsWanted : kRefusedNamingAnother);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Two copies never write one store file: the folder a store is really written
// in is held with the data folder, so a copy whose store leads into a folder
// another copy holds is refused, whichever of the two started first.
TEST_F(UserDefaultsTest, AFolderAStoreIsWrittenInIsHeldWithTheDataFolder) {
    const std::string keys =
        R"(<plist version="1.0"><dict><key>level</key><integer>3</integer></dict></plist>)";
    for (bool linkedFirst : {false, true}) {
        SCOPED_TRACE(linkedFirst ? "the copy whose store is a link starts first"
                                 : "the store's own copy starts first");
        TempFolder temp;
        const std::string own = temp / "da";
        const std::string linked = temp / "db";
        const std::string store = own + "/Library/Preferences/com.morvane.game.plist";
        ASSERT_TRUE(makeFolders(own + "/Library/Preferences"));
        ASSERT_TRUE(makeFolders(linked + "/Library/Preferences"));
        ASSERT_TRUE(writeFixture(store, keys));
        // linked's store is a link to own's, so both copies' stores are written in
        // own/Library/Preferences.
        ASSERT_EQ(::symlink(store.c_str(), (linked + "/Library/Preferences/com.morvane.game.plist").c_str()),
                  0);

        ProcessState::resetAll();
        ASSERT_EQ(DataFolders::setUpHeld(linkedFirst ? linked : own), DataFolders::Claim::Ready);
        UserDefaults& first = UserDefaults::standard();
        // Nothing held that folder before, so the first copy is not refused.
        EXPECT_EQ(first.folderInUse(), "");
        EXPECT_EQ(first.integerForKey("level"), 3);

        // The second copy is refused whichever root it started on, and it names the folder the
        // store is really written in.
        EXPECT_EQ(storeClaimFromAnotherProcess(linkedFirst ? own : linked, own + "/Library/Preferences"),
                  kRefusedAsWanted);
        // The refused copy left the store file as it was.
        EXPECT_EQ(readFixture(store), keys);
        first.setInteger("level", 4);
        EXPECT_TRUE(first.synchronize());
        // Once this process's state is reset its hold is gone, and the same claim from the child
        // succeeds.
        ProcessState::resetAll();
        EXPECT_EQ(storeClaimFromAnotherProcess(linkedFirst ? own : linked, own + "/Library/Preferences"),
                  kNotRefused);
    }
}

TEST_F(UserDefaultsTest, TwoCorruptStoresInOneSecondAreBothKept) {
    ASSERT_TRUE(writeFixture(storePath(), "first bad store"));
    restart();
    ASSERT_TRUE(writeFixture(storePath(), "second bad store"));
    restart();
    std::vector<std::string> aside =
        namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents;
    for (const std::string& name : aside) {
        std::string bytes;
        ASSERT_TRUE(readWholeFile(DataFolders::preferences() + "/" + name, bytes));
        contents.push_back(bytes);
    }
    // readdir gives no fixed order, so the contents are sorted before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad store", "second bad store"}));
}

// The child saves keys one by one and reports each synchronise through a pipe; it is
// killed with SIGKILL the moment the parent has heard enough. Every key it reported
// must be on disk, and the store must load cleanly. Padding keys make each write long,
// so the kill usually lands in the middle of one.
TEST_F(UserDefaultsTest, EveryKeySynchronisedBeforeAKillSurvivesIt) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        UserDefaults& defaults = restart();
        for (int i = 0; i < 3000; ++i)
            defaults.setInteger("padding_" + std::to_string(i), i);
        for (int32_t i = 0; i < 100000; ++i) {
            defaults.setInteger("level_" + std::to_string(i), i * 3);
            defaults.setBool("solved_" + std::to_string(i), i % 2 == 0);
            if (!defaults.synchronize()) ::_exit(3);
            // Each index is sent only after its synchronize returned true. A 4-byte pipe write is
            // atomic, so the parent never reads half a report.
            if (::write(channel[1], &i, sizeof i) != sizeof i) ::_exit(4);
        }
        ::_exit(0);
    }
    ::close(channel[1]);

    // The parent closed its write end, so once the child is dead the read loop after the kill gets
    // end of file instead of blocking.
    int32_t last = -1;
    int32_t got = 0;
    while (last < 40 && ::read(channel[0], &got, sizeof got) == sizeof got)
        last = got;
    ::kill(child, SIGKILL);
    // Reports already in the pipe were sent after their synchronise returned.
    while (::read(channel[0], &got, sizeof got) == sizeof got)
        last = got;
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code of 3 or 4 would mean a save or report failed in the child before the kill came.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before the kill, status " << status;
    ASSERT_GE(last, 40);

    UserDefaults& defaults = restart();
    for (int32_t i = 0; i <= last; ++i) {
        ASSERT_EQ(defaults.integerForKey("level_" + std::to_string(i)), i * 3) << "key " << i;
        ASSERT_EQ(defaults.boolForKey("solved_" + std::to_string(i)), i % 2 == 0) << "key " << i;
        // boolForKey also reads false for an absent key, so presence is checked on its own.
        ASSERT_TRUE(defaults.hasObject("solved_" + std::to_string(i))) << "key " << i;
    }
    // The load after the kill found nothing damaged. Any temporary file left by the killed write
    // has been cleared, so only the store's name remains.
    EXPECT_TRUE(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-").empty());
    EXPECT_EQ(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist").size(), 1u)
        << "temporary files or moved-aside stores were left";
}

// Counts overlapping matches too, as each search starts one character after the last match.
size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

// Runs `body` with every file descriptor taken, so any open fails with EMFILE.
template <typename Body> void withNoFreeDescriptors(Body body) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    // The soft limit drops to 256, so filling the table takes a few hundred opens at most; the
    // saved limits are put back afterwards.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    body();
    for (int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(UserDefaultsTest, StaleTemporaryFilesOfTheStoreGoWhenItIsOpened) {
    // A child that has already exited and been reaped gives a process id that is no longer
    // running.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Named as a temporary file of that dead process, holding a cut-off store.
    const std::string stale = storePath() + ".tmp." + std::to_string(child) + ".12";
    ASSERT_TRUE(writeFixture(stale, "<plist version=\"1.0\"><dict><key>lev"));
    ASSERT_TRUE(writeFixture(
        storePath(), R"(<plist version="1.0"><dict><key>level</key><integer>3</integer></dict></plist>)"));

    // Opening the store reads the real file and removes the dead process's temporary file.
    EXPECT_EQ(restart().integerForKey("level"), 3);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist").size(), 1u);
}

// Only content that fails to parse is moved aside; a store that could not be read
// at all stays where it is, and is not written over.
TEST_F(UserDefaultsTest, AStoreThatCannotBeReadIsReportedAndLeftAlone) {
    const std::string good =
        R"(<plist version="1.0"><dict><key>level</key><integer>3</integer></dict></plist>)";
    struct Case {
        const char* why;
        bool folder;
    };
    for (const Case& c : {Case{"too many open files", false}, Case{"a folder in its place", true}}) {
        SCOPED_TRACE(c.why);
        TempFolder temp;
        ProcessState::resetAll();
        ASSERT_TRUE(DataFolders::setUp(temp.path()));
        if (c.folder) {
            ASSERT_EQ(::mkdir(storePath().c_str(), 0700), 0);
        } else {
            ASSERT_TRUE(writeFixture(storePath(), good));
        }
        ::testing::internal::CaptureStderr();
        if (c.folder) {
            UserDefaults::standard();
        } else {
            // Only the load runs with every descriptor taken, so it fails with EMFILE; descriptors
            // are free again for the later save.
            withNoFreeDescriptors([] { UserDefaults::standard(); });
        }
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find("could not be read"), std::string::npos) << output;

        UserDefaults& defaults = UserDefaults::standard();
        defaults.setInteger("level", 1);
        // The later save is refused even though it could succeed, so the store that exists but was
        // not read is not overwritten by this process's keys; isDurable reports the same.
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(defaults.isDurable());
        EXPECT_TRUE(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-").empty());
        if (!c.folder) {
            std::string kept;
            ASSERT_TRUE(readWholeFile(storePath(), kept));
            EXPECT_EQ(kept, good);
            // The next start, able to read, finds the original value.
            EXPECT_EQ(restart().integerForKey("level"), 3) << "the next start reads it";
        }
    }
}

// The store's path holds the data folder the command line named: a newline in
// it is shown escaped, so the report stays one line.
TEST_F(UserDefaultsTest, TheStoresPathIsReportedOnOneLine) {
    TempFolder temp;
    ProcessState::resetAll();
    ASSERT_TRUE(DataFolders::setUp(temp / "a\nb"));
    ASSERT_EQ(::mkdir(storePath().c_str(), 0700), 0);
    ::testing::internal::CaptureStderr();
    UserDefaults::standard();
    const std::string output = ::testing::internal::GetCapturedStderr();
    // The newline in the data folder's name appears as the four characters \x0a.
    EXPECT_NE(output.find("a\\x0ab/Library/Preferences"), std::string::npos) << output;
    // The only newline is the one ending the report.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

TEST_F(UserDefaultsTest, AFailingStoreIsReportedOnceUntilItsErrorChangesOrItRecovers) {
    UserDefaults& defaults = UserDefaults::standard();
    ::testing::internal::CaptureStderr();
    {
        testing::SyncFaultScope fault(DataFolders::preferences(), ENOSPC);
        for (int i = 0; i < 50; ++i) {
            defaults.setInteger("level", i);
            EXPECT_FALSE(defaults.synchronize());
        }
        // Changes the failing error to EIO within the same scope, which counts as a new failure to
        // report.
        testing::failSyncsUnder(DataFolders::preferences(), EIO);
        for (int i = 0; i < 50; ++i)
            EXPECT_FALSE(defaults.flushIfDirty());
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(defaults.synchronize());
    {
        testing::SyncFaultScope fault(DataFolders::preferences(), ENOSPC);
        EXPECT_FALSE(defaults.synchronize());
    }
    const std::string output = ::testing::internal::GetCapturedStderr();

    // Three reports are made: ENOSPC once over 50 failures, EIO once over 50, and ENOSPC again
    // after the recovery between them.
    EXPECT_EQ(countOf(output, "could not save the keys"), 3u) << output;
    EXPECT_EQ(countOf(output, "No space left on device"), 2u) << output;
    EXPECT_EQ(countOf(output, "Input/output error"), 1u) << output;
    // The first save after the failures reports once that saving works again; the next two
    // successful saves say nothing.
    EXPECT_EQ(countOf(output, "saved to " + storePath() + " again"), 1u) << output;
    // The last value set, 49, was never saved under the fault and reaches disk with the first good
    // save.
    EXPECT_EQ(restart().integerForKey("level"), 49);
}

TEST(PreferredLanguages, FollowTheLocaleEnvironment) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "", "", "zh_CN.UTF-8", {"zh-CN"}},
        {"", "", "", "", {"en"}},
        {"", "", "", "C", {"en"}},
        {"", "C.UTF-8", "", "de_DE.UTF-8", {"en"}},
        {"", "", "POSIX", "de_DE", {"en"}},
        {"", "", "fr_FR.UTF-8", "de_DE", {"fr-FR"}},
        {"", "sr_RS@latin", "", "", {"sr-RS"}},
        {"pt_BR:pt:en_US", "", "", "de_DE.UTF-8", {"pt-BR", "pt", "en-US"}},
        {"::en:en", "", "", "zh_CN", {"en"}},
    };
    for (const Case& c : cases) {
        // The arguments follow LANGUAGE, LC_ALL, LC_MESSAGES and LANG. In the cases, LANGUAGE's
        // colon list comes first, then LC_ALL, then LC_MESSAGES, then LANG. The encoding and any @
        // suffix are dropped and _ becomes -, so zh_CN.UTF-8 gives zh-CN. C, POSIX or nothing at
        // all give en, and empty or repeated list entries are dropped.
        EXPECT_EQ(languagesFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << "LANGUAGE=" << c.language << " LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages
            << " LANG=" << c.lang;
    }
}

} // namespace
} // namespace host
