#include "host/files/DataFolders.h"

#include "host/app/ProcessState.h"
#include "host/files/Bundle.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

using testing::readFixture;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::writeFixture;

// The user nobody, as which the tests' children play when the tests run as root.
constexpr uid_t kNobody = 65534;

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
constexpr int kNotPrepared = 22;

// Runs in a child before it claims a folder; false when it cannot.
using ChildPreparation = std::function<bool()>;

// The player the program runs as: a user without root's power over files
// (nobody) when the tests run as root, else the tests' own user.
bool becomeThePlayer() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// What another copy of the program finds when it sets up `root` to hold it:
// a child that starts afresh (what this process holds, it holds too, through
// the same open file, until it resets).
DataFolders::Claim claimFromAnotherProcess(const std::string& root, const ChildPreparation& prepare = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        ProcessState::resetAll();
        if (prepare && !prepare()) ::_exit(kNotPrepared);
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

// A running copy of the program that has set up `root` to hold it, until it
// is killed (or goes out of scope); what it said on stderr is kept.
class CopyHolding {
public:
    CopyHolding(const std::string& root, const std::string& errorFile, const ChildPreparation& prepare = {}) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ProcessState::resetAll();
            Report report;
            const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            report.prepared = errors >= 0 && ::dup2(errors, 2) == 2 && (!prepare || prepare());
            if (report.prepared) {
                report.claim = DataFolders::setUpHeld(root);
                report.held = DataFolders::isHeld();
                report.holdFailed = DataFolders::holdFailed();
            }
            if (::write(ready[1], &report, sizeof report) != sizeof report) ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        if (pid_ > 0 && ::read(ready[0], &report_, sizeof report_) != sizeof report_) report_ = Report();
        ::close(ready[0]);
        errors_ = readFixture(errorFile);
    }
    ~CopyHolding() { kill(); }
    CopyHolding(const CopyHolding&) = delete;
    CopyHolding& operator=(const CopyHolding&) = delete;

    bool prepared() const { return report_.prepared; }
    DataFolders::Claim claim() const { return report_.claim; }
    bool held() const { return report_.held; }
    bool holdFailed() const { return report_.holdFailed; }
    const std::string& errors() const { return errors_; }

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    struct Report {
        bool prepared = false;
        DataFolders::Claim claim = DataFolders::Claim::Failed;
        bool held = false;
        bool holdFailed = false;
    };
    pid_t pid_ = -1;
    Report report_;
    std::string errors_;
};

class DataFolderHoldTest : public ::testing::Test {
protected:
    void SetUp() override { ProcessState::resetAll(); }
    void TearDown() override { ProcessState::resetAll(); }

    // Opens the temporary folder to the player; false when the player still
    // cannot reach it (a TMPDIR below a folder closed to other users).
    bool openToThePlayer() {
        if (::chmod(temp_.path().c_str(), 0755) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) ::_exit(becomeThePlayer() && ::access(temp_.path().c_str(), X_OK) == 0 ? 0 : 1);
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    TempFolder temp_;
};

TEST_F(DataFolderHoldTest, AHeldFolderIsRefusedToAnotherProcessWhichTouchesNothingInIt) {
    const std::string root = temp_ / "data";
    ASSERT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    EXPECT_TRUE(DataFolders::isHeld());
    EXPECT_FALSE(DataFolders::holdFailed());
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
    CopyHolding holder(root, temp_ / "errors.txt");
    EXPECT_EQ(holder.claim(), DataFolders::Claim::Ready);
    EXPECT_TRUE(holder.held());
    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::InUse);

    holder.kill();
    EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::Ready);
    EXPECT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    EXPECT_TRUE(DataFolders::isHeld());
}

// Whatever lies in the folder under any name (put there by the player's hand
// or another program), or is taken away, neither lets a second copy in nor
// leads the hold to open or make anything outside the folder. Both copies run
// as the player, for whom a file of another user cannot be opened.
TEST_F(DataFolderHoldTest, NoNameInTheFolderLosesOrRedirectsTheHold) {
    if (!openToThePlayer()) GTEST_SKIP() << "the player cannot reach " << temp_.path();
    struct Case {
        const char* name;
        std::function<bool(const std::string& path, const std::string& outside)> place; // at <root>/.lock
        bool removedOnceHeld;
    };
    const Case cases[] = {
        {"a file removed while held",
         [](const std::string& path, const std::string&) { return writeFixture(path, ""); }, true},
        {"a folder",
         [](const std::string& path, const std::string&) { return ::mkdir(path.c_str(), 0700) == 0; }, false},
        {"a file of another user",
         [](const std::string& path, const std::string&) {
             // Root's file to the player; the player's own without permissions otherwise.
             return writeFixture(path, "") && ::chmod(path.c_str(), ::geteuid() == 0 ? 0600 : 0) == 0;
         },
         false},
        {"a dangling link out of the folder",
         [](const std::string& path, const std::string& outside) {
             return ::symlink((outside + "/missing").c_str(), path.c_str()) == 0;
         },
         false},
        {"a link to a file out of the folder",
         [](const std::string& path, const std::string& outside) {
             return ::symlink((outside + "/target").c_str(), path.c_str()) == 0;
         },
         false},
    };
    for (const Case& fixture : cases) {
        SCOPED_TRACE(fixture.name);
        const std::string number = std::to_string(&fixture - cases);
        const std::string root = temp_ / ("data-" + number);
        const std::string lockPath = root + "/.lock";
        ASSERT_TRUE(makeFolders(root));
        ASSERT_TRUE(::geteuid() != 0 || ::chown(root.c_str(), kNobody, kNobody) == 0);
        // Open to the player, so that following a link could change it.
        const std::string outside = temp_ / ("outside-" + number);
        ASSERT_TRUE(makeFolders(outside));
        ASSERT_EQ(::chmod(outside.c_str(), 0777), 0);
        ASSERT_TRUE(writeFixture(outside + "/target", "someone else's file"));
        ASSERT_EQ(::chmod((outside + "/target").c_str(), 0666), 0);
        ASSERT_TRUE(fixture.place(lockPath, outside));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, outside.c_str(),
                                      IN_OPEN | IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB),
                  0);

        CopyHolding holder(root, temp_ / "errors.txt", becomeThePlayer);
        ASSERT_TRUE(holder.prepared());
        EXPECT_EQ(holder.claim(), DataFolders::Claim::Ready);
        EXPECT_TRUE(holder.held());
        EXPECT_EQ(holder.errors(), "");
        ASSERT_TRUE(!fixture.removedOnceHeld || ::unlink(lockPath.c_str()) == 0);
        EXPECT_EQ(claimFromAnotherProcess(root, becomeThePlayer), DataFolders::Claim::InUse);
        holder.kill();

        char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << "something outside the folder was touched";
        ::close(watch);
        EXPECT_FALSE(pathExists(outside + "/missing"));
        EXPECT_EQ(readFixture(outside + "/target"), "someone else's file");
        struct stat info {};
        EXPECT_EQ(::lstat(lockPath.c_str(), &info) == 0, !fixture.removedOnceHeld) << "the name was changed";
    }
}

// One folder has many spellings: each is refused to another copy while the
// folder is held, and none is refused to the holder, which keeps its hold.
TEST_F(DataFolderHoldTest, TheHeldFolderIsOneFolderHoweverItIsSpelled) {
    const std::string root = temp_ / "data";
    ASSERT_EQ(DataFolders::setUpHeld(root), DataFolders::Claim::Ready);
    ASSERT_TRUE(makeFolders(temp_ / "a"));
    ASSERT_EQ(::symlink(root.c_str(), (temp_ / "link").c_str()), 0);

    for (const std::string& spelling : {root + "/.", temp_ / "a/../data", temp_ / "link"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(claimFromAnotherProcess(spelling), DataFolders::Claim::InUse);
        EXPECT_EQ(DataFolders::setUpHeld(spelling), DataFolders::Claim::Ready);
        EXPECT_TRUE(DataFolders::isHeld());
        EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::InUse);
    }
}

// Shows the folder read-only to this (child) process only, as a read-only
// file system does: a bind mount in a mount namespace of its own. False where
// the namespace cannot be had.
ChildPreparation readOnlyView(const std::string& folder) {
    return [folder] {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // Private first, so that the mounts below reach no other namespace.
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    };
}

// A folder on a read-only file system is the player's saved game: it is held
// as any other, and what cannot be made in it is said with the real cause.
TEST_F(DataFolderHoldTest, AReadOnlyFolderIsHeldAndWhatCannotBeMadeInItIsSaidWithTheCause) {
    struct Case {
        bool complete; // Documents/ and Library/ are there
        DataFolders::Claim claim;
        const char* said;
    };
    const Case cases[] = {
        {true, DataFolders::Claim::Ready, ""},
        {false, DataFolders::Claim::Failed, "/Documents: Read-only file system\n"},
    };
    for (const Case& fixture : cases) {
        SCOPED_TRACE(fixture.complete ? "complete" : "empty");
        const std::string root = temp_ / (fixture.complete ? "complete" : "empty");
        ASSERT_TRUE(makeFolders(root));
        for (const char* sub : {"/Documents", "/Library/Caches", "/Library/Preferences"})
            ASSERT_TRUE(!fixture.complete || makeFolders(root + sub));

        CopyHolding copy(root, temp_ / "errors.txt", readOnlyView(root));
        if (!copy.prepared()) GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(copy.claim(), fixture.claim);
        if (*fixture.said == '\0') {
            EXPECT_EQ(copy.errors(), "");
        } else {
            EXPECT_NE(copy.errors().find(fixture.said), std::string::npos) << copy.errors();
        }
        if (fixture.claim != DataFolders::Claim::Ready) continue;
        EXPECT_TRUE(copy.held());
        EXPECT_EQ(claimFromAnotherProcess(root), DataFolders::Claim::InUse);
    }
}

// A folder whose lock cannot be taken is still the player's saved game: it is
// used, unheld, said with the cause, and left for the game to tell the player.
// A folder the player may write in but not read cannot be opened to lock it.
TEST_F(DataFolderHoldTest, AFolderThatCannotBeLockedIsUsedUnheldAndSaidSo) {
    if (!openToThePlayer()) GTEST_SKIP() << "the player cannot reach " << temp_.path();
    const std::string root = temp_ / "data";
    ASSERT_TRUE(makeFolders(root));
    ASSERT_EQ(::chmod(root.c_str(), ::geteuid() == 0 ? 0733 : 0300), 0);

    CopyHolding copy(root, temp_ / "errors.txt", becomeThePlayer);
    ASSERT_TRUE(copy.prepared());
    EXPECT_EQ(copy.claim(), DataFolders::Claim::Ready);
    EXPECT_FALSE(copy.held());
    EXPECT_TRUE(copy.holdFailed());
    EXPECT_EQ(copy.errors(), "morvane: cannot lock the data folder " + root +
                                 " (Permission denied); another copy of the game started on it would not be "
                                 "noticed\n");
    EXPECT_TRUE(pathExists(root + "/Library/Preferences"));
}

} // namespace
} // namespace host
