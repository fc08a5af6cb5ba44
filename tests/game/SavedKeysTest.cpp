#include "tests/game/GameFixture.h"

#include "game/DaoJu_Pick.h"
#include "game/MainScene.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/SaveNotices.h"
#include "game/SavedKeys.h"
#include "game/ServiceGlue.h"
#include "game/Toast.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/text/Label.h"
#include "host/app/ProcessState.h"
#include "host/app/UrlOpener.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/DataFolders.h"
#include "tests/support/LockFaults.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <unistd.h>

#include <climits>

namespace gametest {
namespace {

const char* const kNotSaved = "进度无法保存，退出后将丢失";
constexpr float kNotSavedSeconds = 4.0f;

class SavedKeysTest : public GameTest {
protected:
    static std::string storePath() { return host::DataFolders::preferences() + "/com.morvane.game.plist"; }

    // Whether a label with the text is drawn, not transparent, in the
    // running scene or over it.
    static bool onScreen(const std::string& text) { return timesOnScreen(text) > 0; }
    // How many such labels are drawn.
    static int timesOnScreen(const std::string& text) {
        ember::Director* director = ember::Director::getInstance();
        return timesDrawn(director->getRunningScene(), text) +
               timesDrawn(director->getNotificationNode(), text);
    }
    static int timesDrawn(ember::Node* node, const std::string& text) {
        if (!node || !node->isVisible()) return 0;
        auto* label = dynamic_cast<ember::Label*>(node);
        int count = label && label->getString() == text && label->getDisplayedOpacity() > 0 ? 1 : 0;
        for (ember::Node* child : node->getChildren())
            count += timesDrawn(child, text);
        return count;
    }
    // Runs the program for that long a frame at a time, counting the most
    // not-saved notices drawn in one frame.
    void watch(float s) {
        for (int frame = static_cast<int>(s * 60.0f + 0.5f); frame > 0; --frame) {
            frames(1);
            mostNotSavedDrawn_ = std::max(mostNotSavedDrawn_, timesOnScreen(kNotSaved));
        }
    }
    // The opacity of the notice's text; -1 when no notice is drawn.
    static int noticeOpacity() {
        ember::Node* notice = SaveNotices::node();
        return notice ? notice->getChildren().back()->getDisplayedOpacity() : -1;
    }
    // A file where the store's folder should be: no write of it can work.
    static void breakStore() {
        const std::string folder = host::DataFolders::preferences();
        ASSERT_EQ(::rmdir(folder.c_str()), 0);
        std::FILE* file = std::fopen(folder.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // In a room with an item and an exit, a store that breaks: taking the
    // item is the first save that fails; `after` seconds later, the exit.
    void leaveAfterAFailedSave(float after, bool advert) {
        RoomPlan plan;
        plan.picks = {{"2/chaidaodt.png", 100, "l2chaidao", ember::Vec2(592, 102)}};
        plan.exits = {{ember::Rect(0, 250, 100, 100), advert, 1}};
        launch(plan);
        ASSERT_NO_FATAL_FAILURE(breakStore());
        tap(ember::Vec2(592, 102));
        ASSERT_TRUE(onScreen(kNotSaved));
        watch(after);
        opacityAtExit_ = noticeOpacity();
        tap(ember::Vec2(50, 300));
    }

    // Each case of a table: a new process on the same data folder.
    void startCase() {
        host::ProcessState::resetAll();
        ASSERT_TRUE(host::DataFolders::setUp(data_.path()));
    }
    // Ends a case's program; breakStore's file makes way for the store's
    // folder, which the next case's set-up makes again.
    void endCase() {
        ASSERT_EQ(program_->stop(), 0);
        program_.reset();
        ASSERT_EQ(::unlink(host::DataFolders::preferences().c_str()), 0);
    }

    int mostNotSavedDrawn_ = 0;
    int opacityAtExit_ = -1;
};

const char* const kDamaged = "存档损坏，无法读取，将开始新游戏";
const char* const kShared = "另一个游戏可能同时使用存档，进度可能被覆盖";

size_t linesNaming(const std::string& output, const std::string& what) {
    std::istringstream lines(output);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(what) != std::string::npos ? 1 : 0;
    return count;
}

// The store alone, without the program: the data folder is set up.
TEST_F(SavedKeysTest, ASaveIsOnDiskWhenItReturns) {
    int writes = storeWrites();
    saveBool("l1_have_fire", true);
    saveInt("L2_rili_status", 2);
    EXPECT_EQ(storeWrites() - writes, 2);
    EXPECT_TRUE(loadBool("l1_have_fire"));
    EXPECT_EQ(loadInt("L2_rili_status"), 2);
    EXPECT_TRUE(savedBool("l1_have_fire"));
    EXPECT_EQ(savedInt("L2_rili_status"), 2);
    EXPECT_FALSE(loadBool("absent"));
    EXPECT_EQ(loadInt("absent"), 0);
}

TEST_F(SavedKeysTest, TheSavesOfOneBatchReachTheDiskInOneWrite) {
    int writes = storeWrites();
    {
        SaveBatch action;
        saveInt("pro_5", 0);
        {
            SaveBatch inner;
            saveBool("l3_cj_haveshao", true);
        }
        EXPECT_EQ(storeWrites(), writes) << "an inner batch leaves the flush to the outer one";
        EXPECT_FALSE(hasSavedKey("l3_cj_haveshao"));
    }
    EXPECT_EQ(storeWrites() - writes, 1);
    EXPECT_TRUE(savedBool("l3_cj_haveshao"));
    EXPECT_TRUE(hasSavedKey("pro_5"));

    writes = storeWrites();
    { SaveBatch nothing; }
    EXPECT_EQ(storeWrites(), writes) << "a batch without saves writes nothing";
}

TEST_F(SavedKeysTest, TheFirstReadingOfTheHintsGrantsThreeOnce) {
    const int writes = storeWrites();
    EXPECT_EQ(getHintCount(), 3);
    EXPECT_EQ(storeWrites() - writes, 1) << "the first-use mark and the count together";
    EXPECT_EQ(savedInt("g_first_use"), 1);
    EXPECT_EQ(savedInt("g_tishishu"), 3);
    setHintCount(7);
    EXPECT_EQ(getHintCount(), 7);
    EXPECT_FALSE(checkFirstUse());
}

TEST_F(SavedKeysTest, RatingGrantsTheHintsOnceWithItsFlagAndOpensTheStorePageEveryTime) {
    launch(RoomPlan());
    host::ProcessState::reset("host.UrlOpener");
    int writes = storeWrites();
    rateGame();
    EXPECT_EQ(storeWrites() - writes, 1) << "hints, first-use mark and rating flag in one write";
    EXPECT_EQ(savedInt("g_tishishu"), 6);
    EXPECT_EQ(savedInt("g_first_use"), 1);
    EXPECT_EQ(savedInt("g_have_pinglun"), 1) << "the flag is on disk: a restart cannot grant the bonus again";

    // A restart in between changes nothing.
    EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
    rateGame();
    EXPECT_EQ(savedInt("g_tishishu"), 6);
    const std::vector<std::string> page(2, "https://store.example.com/cn/app/id5820376114?mt=8");
    EXPECT_EQ(host::UrlOpener::opened(), page);
}

// An edited store may hold any count: the bonus stops at the largest one.
TEST_F(SavedKeysTest, TheRatingBonusSaturatesAHintCountNearTheLimit) {
    launch(RoomPlan());
    struct Case {
        int saved, after;
    };
    const Case cases[] = {
        {INT_MAX - 3, INT_MAX}, {INT_MAX - 2, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        getHintCount(); // the first-use grant, out of the way
        setHintCount(c.saved);
        saveInt("g_have_pinglun", 0);
        rateGame();
        EXPECT_EQ(savedInt("g_tishishu"), c.after);
        EXPECT_EQ(savedInt("g_have_pinglun"), 1);
    }
}

TEST_F(SavedKeysTest, TheResetRemovesEveryKeyDurablyAndForgetsTheBag) {
    RoomPlan plan;
    plan.picks = {{"2/chaidaodt.png", 100, "l2chaidao", ember::Vec2(592, 102)}};
    launch(plan);
    tap(ember::Vec2(592, 102));
    getHintCount();
    ASSERT_TRUE(savedBool("l2chaidao"));
    PropLayer* old = bag();
    ASSERT_NE(old, nullptr);
    old->retain(); // held here, so no new bag can take its address

    tap(slotCentre(0));
    clearSavedGame();
    EXPECT_EQ(PropLayer::getBag(), nullptr);
    EXPECT_FALSE(hasSelectedProp(100)) << "without a bag nothing is selected";
    EXPECT_FALSE(useSelectedProp(100));
    EXPECT_EQ(savedOnDisk().size(), 0u) << "a kill right after the reset keeps it";
    EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
    EXPECT_FALSE(loadBool("l2chaidao"));
    EXPECT_EQ(loadInt("g_tishishu"), 0);

    // The next room builds a new, empty bag and shows the item again.
    TestRoom* next = TestRoom::create(plan);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(bag(), nullptr);
    EXPECT_NE(bag(), old);
    EXPECT_EQ(bag()->getSlot(0), nullptr);
    EXPECT_TRUE(next->picks()[0]->isVisible());
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getReferenceCount(), 1u) << "nothing but this test holds the old bag";
    old->release();
}

// A store the game cannot write: play goes on from memory, and the player is
// told in the window once, and on standard error in one line, however many
// saves fail after.
TEST_F(SavedKeysTest, AStoreThatCannotBeWrittenIsToldOnceInTheWindowAndInOneLine) {
    RoomPlan plan;
    plan.picks = {{"2/chaidaodt.png", 100, "l2chaidao", ember::Vec2(592, 102)},
                  {"2/mantdt1.png", 101, "l2mantou0", ember::Vec2(150, 120)}};
    struct Case {
        const char* what;
        bool beforeLaunch;
        void (*breakStore)(const std::string& store);
    };
    const Case cases[] = {
        {"a symbolic link to a missing file", true,
         [](const std::string& store) {
             ASSERT_EQ(::symlink("/nonexistent/store.plist", store.c_str()), 0);
         }},
        // Root ignores permissions: a file in the folder's place refuses every write.
        {"a folder that cannot be written", false, [](const std::string&) { breakStore(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startCase());
        const std::string store = storePath();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        if (c.beforeLaunch) c.breakStore(store);
        launch(plan);
        if (!c.beforeLaunch) c.breakStore(store);
        EXPECT_FALSE(onScreen(kNotSaved));

        tap(ember::Vec2(592, 102));
        EXPECT_TRUE(onScreen(kNotSaved));
        EXPECT_TRUE(loadBool("l2chaidao")) << "play goes on from memory";
        seconds(5.0f);
        EXPECT_FALSE(onScreen(kNotSaved));
        tap(ember::Vec2(150, 120));
        seconds(1.0f);
        EXPECT_FALSE(onScreen(kNotSaved)) << "said once, not at every save";
        EXPECT_TRUE(loadBool("l2mantou0"));

        const std::string output =
            ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesNaming(output, store), 1u) << output;
        EXPECT_EQ(linesNaming(output, "could not save"), c.beforeLaunch ? 0u : 1u) << output;
        if (c.beforeLaunch) {
            EXPECT_EQ(linesNaming(output, c.what), 1u) << output;
        }
        ASSERT_EQ(program_->stop(), 0);
        program_.reset();
        ::unlink(store.c_str());
    }
}

// The notice is not part of the room it was shown in: it is drawn over every
// scene, so a room change does not cut it short. Each room entered while
// saves still fail shows it for its full time from its entry: entered while
// it shows, the notice starts its time again; entered after, it shows once
// more. Never two at once.
TEST_F(SavedKeysTest, EachRoomEnteredWhileSavesFailShowsTheNotSavedNoticeItsFullTime) {
    struct Case {
        const char* when;
        float after; // the room change, seconds after the failed save
    };
    const Case cases[] = {
        {"at its start", 0.3f}, {"in its middle", 2.0f}, {"in its fade-out", 3.7f}, {"after it ended", 4.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_NO_FATAL_FAILURE(startCase());
        mostNotSavedDrawn_ = 0;
        ASSERT_NO_FATAL_FAILURE(leaveAfterAFailedSave(c.after, false));
        watch(0.1f);
        EXPECT_TRUE(onScreen(kNotSaved));
        EXPECT_GE(noticeOpacity(), opacityAtExit_) << "taken up where it stands, not faded out and in";
        watch(0.9f);
        ASSERT_NE(testRoom(), nullptr);
        ASSERT_EQ(testRoom()->plan().name, "kitchen");
        ASSERT_NE(SaveNotices::node(), nullptr);
        const ember::Node* panel = SaveNotices::node()->getChildren().front();
        EXPECT_EQ(noticeOpacity(), 255) << "full, not fading";
        // The panel's left margin, drawn dark over the kitchen.
        const ember::Vec2 margin(480 - panel->getBoundingBox().size.width / 2 + 5,
                                 540 / 5 - SaveNotices::kBelowToasts);
        EXPECT_EQ(pixel(margin), 0x000000u);
        watch(kNotSavedSeconds - 1.2f);
        EXPECT_TRUE(onScreen(kNotSaved)) << "until its time from the room's entry is nearly over";
        watch(0.4f);
        EXPECT_FALSE(onScreen(kNotSaved)) << "and no longer";
        EXPECT_EQ(mostNotSavedDrawn_, 1);

        saveBool("l2mouse", true);
        frames(2);
        EXPECT_FALSE(onScreen(kNotSaved)) << "once a room, not at every save";
        ASSERT_NO_FATAL_FAILURE(endCase());
    }
}

// An advert over the window hides the notice: its time stands until the
// advert is closed.
TEST_F(SavedKeysTest, TheNotSavedNoticeWaitsBehindAnAdvert) {
    ASSERT_NO_FATAL_FAILURE(leaveAfterAFailedSave(0.5f, true));
    ASSERT_TRUE(advertOnScreen());
    seconds(5.0f);
    EXPECT_EQ(SaveNotices::showing(), kNotSaved);
    EXPECT_FALSE(onScreen(kNotSaved)) << "not drawn under the advert";
    closeAdvert();
    EXPECT_TRUE(onScreen(kNotSaved));
    seconds(3.0f);
    EXPECT_TRUE(onScreen(kNotSaved));
    seconds(1.0f);
    EXPECT_FALSE(onScreen(kNotSaved));
}

// A restart of the director ends its run: the notice it drew goes with it,
// also one an advert covered, and the next run's notices show and end in
// their time.
TEST_F(SavedKeysTest, ADirectorRestartTakesTheNoticeOffTheScreen) {
    struct Case {
        const char* what;
        bool advertBefore; // shown and closed before saving fails
        bool advertOver;   // over the notice at the restart
    };
    const Case cases[] = {
        {"drawn", false, false},
        {"behind an advert", false, true},
        // The adverts' teardown, the older, runs after the notices'.
        {"behind the run's second advert", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startCase());
        launch(RoomPlan());
        if (c.advertBefore) {
            showInterstitialAd();
            frames(2);
            ASSERT_TRUE(advertOnScreen());
            closeAdvert();
        }
        ASSERT_NO_FATAL_FAILURE(breakStore());
        saveBool("l2mouse", true);
        frames(2);
        ASSERT_TRUE(onScreen(kNotSaved));
        if (c.advertOver) {
            showInterstitialAd();
            frames(2);
            ASSERT_TRUE(advertOnScreen());
        }
        ember::Node* old = SaveNotices::node();
        ASSERT_NE(old, nullptr);
        old->retain(); // held here, so no new node can take its address

        ember::Director* director = ember::Director::getInstance();
        director->restartDirector();
        EXPECT_NE(director->getNotificationNode(), old);
        // The launch again, on the restarted director: its room says once
        // more that saves fail.
        ASSERT_TRUE(application().applicationDidFinishLaunching());
        frames(2);
        EXPECT_TRUE(onScreen(kNotSaved));
        EXPECT_NE(SaveNotices::node(), nullptr);
        EXPECT_EQ(director->getNotificationNode(), SaveNotices::node()) << "the new run's notice is drawn";
        seconds(kNotSavedSeconds + 0.2f);
        EXPECT_FALSE(onScreen(kNotSaved));
        EXPECT_EQ(director->getNotificationNode(), nullptr);
        EXPECT_EQ(old->getReferenceCount(), 1u) << "nothing but this test holds the old notice";
        old->release();
        ASSERT_NO_FATAL_FAILURE(endCase());
    }
}

// A saved game that cannot be read leaves the player with a new one: the
// first title says so (standard error says where the file went), once.
TEST_F(SavedKeysTest, ADamagedSavedGameIsToldAtTheFirstTitleOnly) {
    struct Case {
        const char* what;
        const char* store; // null: none
        bool told;
    };
    const Case cases[] = {
        {"damaged", "<plist version=\"1.0\"><dict><key>lev", true},
        {"whole", "<plist version=\"1.0\"><dict><key>l2chaidao</key><true/></dict></plist>", false},
        {"absent", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startCase());
        ::unlink(storePath().c_str());
        if (c.store) {
            ASSERT_TRUE(host::testing::writeFixture(storePath(), c.store));
        }
        ::testing::internal::CaptureStderr();
        launchTitle();
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(onScreen(kDamaged), c.told);
        EXPECT_FALSE(SaveNotices::isDue(kShared)) << "this copy holds its data folder";
        EXPECT_EQ(output.find("moved aside to " + storePath() + ".corrupt-") != std::string::npos, c.told)
            << output;
        seconds(c.told ? 5.5f : 0.5f);
        EXPECT_FALSE(onScreen(kDamaged)) << "gone after its five seconds";

        // The first room's back button makes a title again: it says nothing more.
        ember::Director::getInstance()->replaceScene(MainScene::createScene());
        frames(2);
        EXPECT_FALSE(SaveNotices::isDue(kDamaged));
        ASSERT_EQ(program_->stop(), 0);
        program_.reset();
    }
}

// A data folder this copy could not hold may be another copy's too: the
// first title says so, after the notice before it has had its time.
TEST_F(SavedKeysTest, AnUnheldDataFolderIsToldAtTheTitleAfterTheNoticeBeforeIt) {
    ASSERT_TRUE(host::testing::writeFixture(storePath(), "<plist version=\"1.0\"><dict><key>lev"));
    ::testing::internal::CaptureStderr();
    {
        // The data folder on a file system without locks.
        host::testing::LockFaultScope noLocks(data_.path(), ENOLCK);
        launchTitle();
    }
    const std::string output = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(host::DataFolders::holdFailed()) << output;
    EXPECT_TRUE(onScreen(kDamaged));
    seconds(4.5f);
    EXPECT_TRUE(onScreen(kDamaged));
    EXPECT_FALSE(onScreen(kShared)) << "it waits its turn";
    seconds(0.7f);
    EXPECT_FALSE(onScreen(kDamaged));
    EXPECT_TRUE(onScreen(kShared));
    seconds(4.5f);
    EXPECT_TRUE(onScreen(kShared));
    seconds(0.7f);
    EXPECT_FALSE(onScreen(kShared));
}

} // namespace
} // namespace gametest
