#include "host/defaults/UserDefaults.h"

#include "host/app/ProcessState.h"
#include "host/files/DataFolders.h"
#include "host/files/FileIO.h"
#include "tests/support/SyncFaults.h"
#include "tests/support/TempFolder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

using testing::TempFolder;
using testing::writeFixture;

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
        ASSERT_TRUE(DataFolders::setUp(temp_.path()));
    }
    void TearDown() override { ProcessState::resetAll(); }

    // A simulated restart: the loaded store is dropped unwritten and read again
    // from the data folder the new process is started with, the one of now.
    UserDefaults& restart() {
        const std::string dataFolder = DataFolders::root();
        ProcessState::resetAll();
        DataFolders::setUp(dataFolder);
        return UserDefaults::standard();
    }

    std::string storePath() const { return DataFolders::preferences() + "/com.morvane.game.plist"; }

    TempFolder temp_;
};

TEST_F(UserDefaultsTest, SynchronisedKeysComeBackWithTheirTypes) {
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.storePath(), storePath());
    defaults.setBool("g_first_use", true);
    defaults.setInteger("hint_count", 6);
    defaults.setInteger("big", INT64_C(1) << 40);
    ASSERT_TRUE(defaults.synchronize());

    PlistValue file;
    ASSERT_TRUE(readPropertyListFile(storePath(), file));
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
    EXPECT_FALSE(restart().hasObject("level")) << "a crash before any flush loses the write";

    UserDefaults::standard().setInteger("level", 5);
    UserDefaults::standard().setBool("g_have_pinglun", true);
    EXPECT_TRUE(UserDefaults::standard().flushIfDirty());
    EXPECT_EQ(restart().integerForKey("level"), 5);
    EXPECT_TRUE(UserDefaults::standard().boolForKey("g_have_pinglun"));

    UserDefaults::standard().removeObject("level");
    ASSERT_TRUE(UserDefaults::standard().flushIfDirty());
    EXPECT_FALSE(restart().hasObject("level"));
    EXPECT_TRUE(UserDefaults::standard().hasObject("g_have_pinglun"));
}

TEST_F(UserDefaultsTest, RemovingTheDomainWritesThroughAtOnce) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("level", 9);
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(defaults.removePersistentDomain());
    EXPECT_FALSE(defaults.hasObject("level"));
    EXPECT_FALSE(restart().hasObject("level"));
    UserDefaults::standard().setInteger("level", 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey("level"), 1);
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndStaysDirtyForTheNextFlush) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("level", 2);
    std::string preferences = DataFolders::preferences();
    ASSERT_EQ(::rmdir(preferences.c_str()), 0);
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(defaults.flushIfDirty());

    ASSERT_TRUE(DataFolders::setUp(temp_.path()));
    EXPECT_TRUE(defaults.flushIfDirty());
    EXPECT_EQ(restart().integerForKey("level"), 2);
}

TEST_F(UserDefaultsTest, KeysOfOtherKindsInTheFileSurviveARewrite) {
    ASSERT_TRUE(writeFixture(storePath(), R"(<plist version="1.0"><dict>
        <key>AppleLanguages</key><array><string>fr-FR</string><string>en</string></array>
        <key>note</key><string>keep me</string></dict></plist>)"));
    UserDefaults& defaults = UserDefaults::standard();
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
        ASSERT_TRUE(DataFolders::setUp(temp.path()));
        ASSERT_TRUE(writeFixture(storePath(), c.bytes));

        UserDefaults& defaults = restart();
        EXPECT_FALSE(defaults.hasObject("level")) << c.why;
        EXPECT_TRUE(defaults.foundDamaged()) << c.why;
        std::vector<std::string> aside =
            namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-");
        ASSERT_EQ(aside.size(), 1u) << c.why;
        std::string kept;
        ASSERT_TRUE(readWholeFile(DataFolders::preferences() + "/" + aside[0], kept));
        EXPECT_EQ(kept, c.bytes) << c.why;

        defaults.setInteger("level", 1);
        ASSERT_TRUE(defaults.synchronize()) << c.why;
        EXPECT_EQ(restart().integerForKey("level"), 1) << c.why;
        EXPECT_FALSE(UserDefaults::standard().foundDamaged()) << c.why;
        ASSERT_TRUE(readWholeFile(DataFolders::preferences() + "/" + aside[0], kept));
        EXPECT_EQ(kept, c.bytes) << c.why << ": the moved file was written over";
    }
}

// A store the player keeps elsewhere through a symbolic link stays there: the
// link is kept, and its target is written atomically in its own folder, or
// moved aside there when it is damaged.
TEST_F(UserDefaultsTest, AStoreBehindASymbolicLinkIsWrittenWhereTheLinkLeads) {
    const std::string elsewhere = temp_ / "synced";
    ASSERT_TRUE(makeFolders(elsewhere));
    const std::string target = elsewhere + "/game.plist";
    ASSERT_TRUE(writeFixture(
        target, R"(<plist version="1.0"><dict><key>level</key><integer>3</integer></dict></plist>)"));
    ASSERT_EQ(::symlink(target.c_str(), storePath().c_str()), 0);
    auto expectLinkKept = [&] {
        struct stat info {};
        ASSERT_EQ(::lstat(storePath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
        EXPECT_EQ(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist").size(), 1u);
    };

    UserDefaults& defaults = restart();
    EXPECT_EQ(defaults.integerForKey("level"), 3);
    defaults.setInteger("level", 4);
    ASSERT_TRUE(defaults.synchronize());
    expectLinkKept();
    PlistValue written;
    ASSERT_TRUE(readPropertyListFile(target, written));
    EXPECT_EQ(written.find("level")->integerValue(), 4);
    EXPECT_EQ(namesStartingWith(elsewhere, "game.plist.tmp").size(), 0u);

    ASSERT_TRUE(writeFixture(target, "<plist version=\"1.0\"><dict><key>lev"));
    UserDefaults& fresh = restart();
    EXPECT_FALSE(fresh.hasObject("level"));
    EXPECT_EQ(namesStartingWith(elsewhere, "game.plist.corrupt-").size(), 1u);
    fresh.setInteger("level", 1);
    ASSERT_TRUE(fresh.synchronize());
    expectLinkKept();
    EXPECT_EQ(restart().integerForKey("level"), 1);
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
            if (::write(channel[1], &i, sizeof i) != sizeof i) ::_exit(4);
        }
        ::_exit(0);
    }
    ::close(channel[1]);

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
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before the kill, status " << status;
    ASSERT_GE(last, 40);

    UserDefaults& defaults = restart();
    for (int32_t i = 0; i <= last; ++i) {
        ASSERT_EQ(defaults.integerForKey("level_" + std::to_string(i)), i * 3) << "key " << i;
        ASSERT_EQ(defaults.boolForKey("solved_" + std::to_string(i)), i % 2 == 0) << "key " << i;
        ASSERT_TRUE(defaults.hasObject("solved_" + std::to_string(i))) << "key " << i;
    }
    EXPECT_TRUE(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-").empty());
    EXPECT_EQ(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist").size(), 1u)
        << "temporary files or moved-aside stores were left";
}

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
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string stale = storePath() + ".tmp." + std::to_string(child) + ".12";
    ASSERT_TRUE(writeFixture(stale, "<plist version=\"1.0\"><dict><key>lev"));
    ASSERT_TRUE(writeFixture(
        storePath(), R"(<plist version="1.0"><dict><key>level</key><integer>3</integer></dict></plist>)"));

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
            withNoFreeDescriptors([] { UserDefaults::standard(); });
        }
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find("could not be read"), std::string::npos) << output;

        UserDefaults& defaults = UserDefaults::standard();
        defaults.setInteger("level", 1);
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(defaults.isDurable());
        EXPECT_TRUE(namesStartingWith(DataFolders::preferences(), "com.morvane.game.plist.corrupt-").empty());
        if (!c.folder) {
            std::string kept;
            ASSERT_TRUE(readWholeFile(storePath(), kept));
            EXPECT_EQ(kept, good);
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
    EXPECT_NE(output.find("a\\x0ab/Library/Preferences"), std::string::npos) << output;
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

    EXPECT_EQ(countOf(output, "could not save the keys"), 3u) << output;
    EXPECT_EQ(countOf(output, "No space left on device"), 2u) << output;
    EXPECT_EQ(countOf(output, "Input/output error"), 1u) << output;
    EXPECT_EQ(countOf(output, "saved to " + storePath() + " again"), 1u) << output;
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
        EXPECT_EQ(languagesFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << "LANGUAGE=" << c.language << " LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages
            << " LANG=" << c.lang;
    }
}

} // namespace
} // namespace host
