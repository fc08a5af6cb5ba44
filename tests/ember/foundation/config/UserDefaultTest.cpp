#include "ember/foundation/config/UserDefault.h"

#include "host/app/ProcessState.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/DataFolders.h"
#include "tests/support/SyncFaults.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ember {
namespace {

namespace fs = std::filesystem;

size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test gets its own data folder, an empty key-value store and a store
// singleton that has not yet worked out its legacy path.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dataRoot_ = folder_.path();
        host::ProcessState::resetAll();
        ASSERT_TRUE(host::DataFolders::setUp(dataRoot_));
        store_ = UserDefault::getInstance();
        ASSERT_NE(store_, nullptr);
    }

    void TearDown() override { host::ProcessState::resetAll(); }

    static std::string legacyPath() { return host::DataFolders::caches() + "/UserDefault.xml"; }

    static void writeLegacy(const std::string& bytes) {
        std::ofstream out(legacyPath(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // A new process: whatever was not synchronised is gone.
    void restart() {
        host::ProcessState::reset("host.UserDefaults");
        UserDefault::destroyInstance();
        store_ = UserDefault::getInstance();
    }

    // Leaves the store no folder to be written into (root ignores permissions,
    // so a file takes the folder's place).
    static void breakPreferencesFolder() {
        const std::string folder = host::DataFolders::preferences();
        fs::remove_all(folder);
        std::ofstream(folder) << "not a folder";
        host::ProcessState::reset("host.UserDefaults");
    }

    host::testing::TempFolder folder_;
    std::string dataRoot_;
    UserDefault* store_ = nullptr;
};

TEST_F(UserDefaultTest, MigratesALegacyKeyOnItsFirstRead) {
    writeLegacy("<UserDefaultRoot><level>3</level></UserDefaultRoot>");
    ASSERT_TRUE(UserDefault::legacyFileExists());

    EXPECT_EQ(store_->getIntegerForKey("level"), 3);
    EXPECT_TRUE(UserDefault::legacyFileExists());
    EXPECT_EQ(countOf(readFile(legacyPath()), "level"), 0u);

    // The migrated value was synchronised, so it survives a restart.
    restart();
    EXPECT_TRUE(host::UserDefaults::standard().hasObject("level"));
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("level"), 3);

    // The file, now without keys, goes at the next lookup of any key.
    EXPECT_FALSE(store_->getBoolForKey("anything"));
    EXPECT_FALSE(UserDefault::legacyFileExists());
    EXPECT_EQ(store_->getIntegerForKey("level"), 3);
}

// The legacy file belongs to the data folder that was set up: one that has
// taken its name since (the folder renamed and another made in its place)
// is neither read nor changed, also by a reset.
TEST_F(UserDefaultTest, TheLegacyFileIsOnlyReadAndChangedInTheDataFolderThatWasSetUp) {
    const std::string data = folder_ / "data";
    host::ProcessState::resetAll();
    ASSERT_TRUE(host::DataFolders::setUp(data));
    store_ = UserDefault::getInstance();
    writeLegacy("<UserDefaultRoot><level>3</level><bonus>1</bonus></UserDefaultRoot>");
    ASSERT_EQ(::rename(data.c_str(), (data + "-moved").c_str()), 0);
    const std::string othersLegacy = "<UserDefaultRoot><level>7</level></UserDefaultRoot>";
    ASSERT_TRUE(fs::create_directories(data + "/Library/Caches"));
    std::ofstream(data + "/Library/Caches/UserDefault.xml", std::ios::binary) << othersLegacy;

    EXPECT_EQ(store_->getIntegerForKey("level"), 3);
    EXPECT_EQ(countOf(readFile(data + "-moved/Library/Caches/UserDefault.xml"), "level"), 0u);
    EXPECT_TRUE(store_->removeAllKeys());
    EXPECT_FALSE(fs::exists(data + "-moved/Library/Caches/UserDefault.xml"));
    EXPECT_EQ(readFile(data + "/Library/Caches/UserDefault.xml"), othersLegacy);
    EXPECT_FALSE(fs::exists(data + "/Library/Preferences"));
}

TEST_F(UserDefaultTest, ConvertsLegacyTexts) {
    struct Case {
        const char* text;
        bool asBool;
        int asInteger;
    };
    const Case cases[] = {
        {"true", true, 0},    {"True", false, 0},    {"1", false, 1},
        {"\n 3\n", false, 3}, {"-12", false, -12},   {"12ab", false, 12},
        {"abc", false, 0},    {"&#52;2", false, 42}, {" true", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A stored value would win over the legacy text.
        host::UserDefaults::standard().removeObject("b");
        host::UserDefaults::standard().removeObject("i");
        writeLegacy(std::string("<r><b>") + c.text + "</b><i>" + c.text + "</i></r>");
        EXPECT_EQ(store_->getBoolForKey("b", !c.asBool), c.asBool);
        EXPECT_EQ(store_->getIntegerForKey("i", -1), c.asInteger);
    }
}

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefault) {
    EXPECT_FALSE(store_->getBoolForKey("missing"));
    EXPECT_TRUE(store_->getBoolForKey("missing", true));
    EXPECT_EQ(store_->getIntegerForKey("missing"), 0);
    EXPECT_EQ(store_->getIntegerForKey("missing", 42), 42);

    EXPECT_TRUE(store_->getBoolForKey(nullptr, true));
    EXPECT_EQ(store_->getIntegerForKey(nullptr, 7), 7);
    store_->setBoolForKey(nullptr, true);
    store_->setIntegerForKey(nullptr, 1);
}

TEST_F(UserDefaultTest, WritesAreReadBackAtOnceAndKeptByFlush) {
    store_->setIntegerForKey("score", 12);
    store_->setBoolForKey("sound", true);
    EXPECT_EQ(store_->getIntegerForKey("score"), 12);
    EXPECT_TRUE(store_->getBoolForKey("sound"));
    // Numbers read across types.
    EXPECT_TRUE(store_->getBoolForKey("score"));
    EXPECT_EQ(store_->getIntegerForKey("sound"), 1);

    store_->flush();
    restart();
    EXPECT_EQ(store_->getIntegerForKey("score"), 12);
    EXPECT_TRUE(store_->getBoolForKey("sound"));
}

TEST_F(UserDefaultTest, WritingAKeyDropsItsLegacyCopiesOnceTheValueIsDurable) {
    writeLegacy("<r><k>3</k><other>1</other><k>4</k></r>");
    store_->setIntegerForKey("plain", 5);
    store_->setIntegerForKey("k", 7);
    EXPECT_EQ(store_->getIntegerForKey("k"), 7);

    const std::string legacy = readFile(legacyPath());
    EXPECT_EQ(countOf(legacy, "<k>"), 0u);
    EXPECT_EQ(countOf(legacy, "<other>1</other>"), 1u);

    // No flush: only the migrated key was made durable before its copy went.
    restart();
    EXPECT_EQ(store_->getIntegerForKey("k"), 7);
    EXPECT_EQ(store_->getIntegerForKey("plain", -1), 5);
}

TEST_F(UserDefaultTest, DuplicateLegacyElementsMigrateOnlyTheFirst) {
    writeLegacy("<r><k>1</k><k>9</k></r>");
    EXPECT_EQ(store_->getIntegerForKey("k"), 1);
    EXPECT_EQ(store_->getIntegerForKey("k"), 1);
    EXPECT_EQ(countOf(readFile(legacyPath()), "<k>"), 0u);
}

TEST_F(UserDefaultTest, LegacyElementWithoutTextIsDroppedAndTheStoreAnswers) {
    store_->setIntegerForKey("k", 5);
    writeLegacy("<r><k/><other>1</other><k>9</k></r>");

    EXPECT_EQ(store_->getIntegerForKey("k"), 5);
    // The first element decides: its later duplicate is gone with it.
    EXPECT_EQ(store_->getIntegerForKey("k"), 5);
    const std::string legacy = readFile(legacyPath());
    EXPECT_EQ(countOf(legacy, "<k"), 0u);
    EXPECT_EQ(countOf(legacy, "<other>1</other>"), 1u);
}

TEST_F(UserDefaultTest, RootWithoutChildElementsDeletesTheFile) {
    writeLegacy("<r>only text</r>");
    EXPECT_TRUE(store_->getBoolForKey("k", true));
    EXPECT_FALSE(UserDefault::legacyFileExists());
    EXPECT_FALSE(fs::exists(legacyPath()));
}

TEST_F(UserDefaultTest, LegacyFileIsReplacedNotRewrittenInPlace) {
    const std::string original = "<r><k>3</k><other>1</other></r>";
    writeLegacy(original);
    // A second name for the old file: an in-place rewrite would change it too.
    const std::string link = legacyPath() + ".link";
    ASSERT_EQ(::link(legacyPath().c_str(), link.c_str()), 0);

    EXPECT_EQ(store_->getIntegerForKey("k"), 3);
    EXPECT_EQ(readFile(link), original);
    EXPECT_EQ(countOf(readFile(legacyPath()), "<k>"), 0u);
}

TEST_F(UserDefaultTest, BrokenLegacyFilesFallThroughAndAreNeverRewritten) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "can not read xml file\n"},
        {std::string("\0<r><k>3</k></r>", 16), "can not read xml file\n"},
        {"not xml at all", "read root node error\n"},
        {"<r><k>3</k>", "read root node error\n"},
        {"<r><k>3</k></x>", "read root node error\n"},
        {"<r><k>3</k><other>1</r>", "read root node error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeLegacy(c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(store_->getIntegerForKey("k", -1), -1);
        store_->setIntegerForKey("k", 8);
        EXPECT_EQ(store_->getIntegerForKey("k", -1), 8);
        const std::string output = testing::internal::GetCapturedStdout();

        EXPECT_EQ(countOf(output, c.message), 3u);
        EXPECT_EQ(readFile(legacyPath()), c.bytes);
        host::UserDefaults::standard().removeObject("k");
    }
}

TEST_F(UserDefaultTest, ANamedPipeAtTheLegacyPathIsNotWaitedOn) {
    ASSERT_EQ(::mkfifo(legacyPath().c_str(), 0600), 0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(store_->getIntegerForKey("k", -1), -1);
    store_->setIntegerForKey("k", 4);
    EXPECT_EQ(store_->getIntegerForKey("k", -1), 4);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(countOf(output, "can not read xml file\n"), 3u);
    EXPECT_TRUE(fs::is_fifo(legacyPath()));
}

TEST_F(UserDefaultTest, LegacyCopyStaysWhenTheStoreCannotBeSaved) {
    breakPreferencesFolder();
    writeLegacy("<r><k>3</k></r>");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(store_->getIntegerForKey("k"), 3);
    EXPECT_EQ(store_->getIntegerForKey("k"), 3);
    EXPECT_FALSE(store_->flush());
    const std::string output =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    // Reported once for the whole run of failures, not once per flush, and
    // by the store alone, which knows why.
    EXPECT_EQ(countOf(output, "nothing will be saved"), 1u) << output;
    EXPECT_EQ(countOf(output, "Not a directory"), 1u) << output;
    EXPECT_EQ(countOf(readFile(legacyPath()), "<k>3</k>"), 1u);
}

TEST_F(UserDefaultTest, FlushFailureIsReportedAgainAfterARecovery) {
    const std::string folder = host::DataFolders::preferences();
    store_->setBoolForKey("sound", true);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        host::testing::SyncFaultScope fault(folder, ENOSPC);
        EXPECT_FALSE(store_->flush());
    }
    EXPECT_TRUE(store_->flush());
    {
        host::testing::SyncFaultScope fault(folder, ENOSPC);
        EXPECT_FALSE(store_->flush());
    }
    const std::string output =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    EXPECT_EQ(countOf(output, "could not save"), 2u) << output;
}

// The legacy file cannot be rewritten (a full disk under Caches): the key
// stays in it, but once the store holds the key the legacy copy never wins.
TEST_F(UserDefaultTest, AStaleLegacyCopyNeverWinsOverTheStoredValue) {
    writeLegacy("<r><k>3</k><other>1</other></r>");
    {
        host::testing::SyncFaultScope fault(host::DataFolders::caches(), ENOSPC);
        testing::internal::CaptureStdout();
        EXPECT_EQ(store_->getIntegerForKey("k"), 3);
        store_->setIntegerForKey("k", 9);
        store_->flush();
        EXPECT_EQ(store_->getIntegerForKey("k"), 9);
        EXPECT_EQ(store_->getIntegerForKey("k"), 9);
        restart();
        EXPECT_EQ(store_->getIntegerForKey("k"), 9);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(countOf(output, "UserDefault: could not rewrite"), 1u) << output;
        EXPECT_EQ(countOf(readFile(legacyPath()), "<k>3</k>"), 1u);
    }
    // The disk has room again: the stale copy goes at the next lookup.
    EXPECT_EQ(store_->getIntegerForKey("k"), 9);
    EXPECT_EQ(countOf(readFile(legacyPath()), "<k>"), 0u);
    EXPECT_EQ(countOf(readFile(legacyPath()), "<other>1</other>"), 1u);
}

// Neither the store nor the legacy file can be written: the newer value still
// answers reads, and the legacy copy is kept for whatever a crash leaves.
TEST_F(UserDefaultTest, ANewValueThatCannotBeSavedStillWinsOverItsLegacyCopy) {
    breakPreferencesFolder();
    writeLegacy("<r><k>3</k></r>");
    testing::internal::CaptureStdout();
    store_->setIntegerForKey("k", 9);
    EXPECT_EQ(store_->getIntegerForKey("k"), 9);
    EXPECT_TRUE(store_->getBoolForKey("k"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(readFile(legacyPath()), "<k>3</k>"), 1u);
}

} // namespace
} // namespace ember
