/*
 * Checks that one host::ProcessState::resetAll returns every registered piece of process-wide
 * state to what a new process finds. The first test plays the title screen through music, rating,
 * sharing, adverts, alerts and the audio session, then stops the program and confirms each
 * expected entry is registered. It then resets and checks that each entry is back to its first
 * state, including that the store's unflushed values are lost and that the legacy key file is
 * looked for in the newly chosen data folder. The second test runs a table of cases: each case
 * changes one service or hook and later checks it, with a single reset between the changes and the
 * checks. Because a reset leaves the data folders unchosen, each reset here is followed by
 * DataFolders::setUp before the store is touched again.
 */
#include "tests/game/GameFixture.h"

#include "game/InterstitialObj.h"
#include "game/MainScene.h"
#include "game/ServiceGlue.h"

#include "ember/foundation/config/UserDefault.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/director/StatsLabelFactory.h"
#include "ember/graphics/events/Accelerometer.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/textures/TextDrawing.h"
#include "ember/text/LabelAtlas.h"
#include "host/ads/AdBannerView.h"
#include "host/ads/AdInterstitial.h"
#include "host/app/Alerts.h"
#include "host/app/NotificationCenter.h"
#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/app/UrlOpener.h"
#include "host/audio/AudioSession.h"
#include "host/clock/Clock.h"
#include "host/clock/VirtualClock.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/Bundle.h"
#include "host/files/DataFolders.h"
#include "host/input/GameControllers.h"
#include "host/motion/MotionManager.h"
#include "host/share/ShareService.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace gametest {
namespace {

using FirstStateTest = GameTest;

// Returns the first MainScene among the running scene's direct children, or null when there is no
// scene. Unlike GameTest::room it does not look inside a transition.
MainScene* titleLayer() {
    ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (ember::Node* child : scene->getChildren()) {
        if (auto* layer = dynamic_cast<MainScene*>(child)) return layer;
    }
    return nullptr;
}

bool registered(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The resources a new process finds before --resources names any.
std::string firstBundleRoot() {
    // The variable is honoured only when it holds an absolute path. An unset, empty or relative
    // value falls back to the executable's bundle folder. The Bundle case below compares the root
    // after the reset with this value.
    const char* fromEnvironment = std::getenv("MORVANE_RESOURCES");
    if (fromEnvironment && *fromEnvironment == '/') return fromEnvironment;
    return host::executableFolder() + "/bundle";
}

// Does nothing when driven. Installing it changes only which accelerometer is installed, which is
// what the reset must undo.
class StillAccelerometer : public ember::Accelerometer {
public:
    void setEnabled(bool) override {}
    void setInterval(float) override {}
};

// Returns empty texture data and a zero size. It exists only to be installed, so the test can see
// whether the reset uninstalls it.
class BlankTextDrawing : public ember::TextDrawing {
public:
    ember::Data getTextureDataForText(const char*, const ember::FontDefinition&, uint32_t, int&, int&,
                                      bool&) override {
        return {};
    }
    ember::Size measureText(const char*, const ember::FontDefinition&, const ember::Size&) override {
        return {};
    }
};

// A played and quit game leaves state in every layer; one reset gives the
// next start what a new process has: nothing recorded, the music on, the
// adverts and sounds to start again, the store read from disk, the legacy key
// file looked for in the data folder of now.
TEST_F(FirstStateTest, OneResetReturnsTheHostTheEngineAndTheGameToTheirFirstState) {
    // The title start runs the real AppDelegate path, which is what registers the game's own state
    // entries.
    launchTitle();
    MainScene* title = titleLayer();
    ASSERT_NE(title, nullptr);
    // A null sender is enough to toggle the sound. The assertion confirms that the music is now
    // off, so the later check of isMusicOn proves the reset turned it back on.
    title->onSoundClicked(nullptr);
    ASSERT_FALSE(MainScene::isMusicOn());
    rateGame();
    shareGame();
    showInterstitialAd();
    // Two frames let the interstitial be presented before the test asserts that it is on screen.
    frames(2);
    ASSERT_TRUE(advertOnScreen());
    host::Alerts::show(host::Alert{"title", "message", {"OK"}});
    host::AudioSession::shared().setCategory(host::AudioSession::Category::Playback);
    host::ShareService::shared().setAnswer(host::ShareService::kFailure, host::ShareService::kQQ);
    // The program is stopped before the write below, so its final flush has already happened when
    // "unflushed" is set.
    ASSERT_EQ(program_->stop(), 0);
    program_.reset();
    // Written after the program's last flush: a new process never sees it.
    host::UserDefaults::standard().setInteger("unflushed", 5);

    // Each entry must be registered, or resetAll has nothing to reset for it.
    const std::vector<std::string> names = host::ProcessState::names();
    for (const char* name : {"host.UserDefaults", "host.UrlOpener", "host.Alerts", "host.AdBannerView",
                             "host.AdInterstitialManager", "host.ShareService", "host.AudioSession",
                             "ember.UserDefault", "game.MusicOn", "game.SoundsPreloaded", "game.Ads"})
        EXPECT_TRUE(registered(names, name)) << name;

    // The reset leaves the folders unchosen. Choosing the same data folder again makes the store
    // read the same file the run flushed.
    host::ProcessState::resetAll();
    // The next start names the same data folder.
    ASSERT_TRUE(host::DataFolders::setUp(data_.path()));

    EXPECT_TRUE(MainScene::isMusicOn());
    EXPECT_TRUE(host::UrlOpener::opened().empty());
    EXPECT_TRUE(host::Alerts::shown().empty());
    EXPECT_TRUE(host::AdBannerView::requests().empty());
    // The game let go of its advert before the service forgot it: the drop
    // left no request behind.
    EXPECT_EQ(InterstitialObj::sharedInterstitialObj()->interstitial(), nullptr);
    EXPECT_EQ(host::AdInterstitialManager::shared().liveCount(), 0);
    EXPECT_TRUE(host::AdInterstitialManager::shared().requests().empty());
    EXPECT_FALSE(host::ShareService::shared().isRegistered());
    EXPECT_EQ(host::ShareService::shared().registrationCount(), 0);
    EXPECT_TRUE(host::ShareService::shared().menuRequests().empty());
    EXPECT_EQ(host::AudioSession::shared().category(), host::AudioSession::Category::SoloAmbient);
    EXPECT_EQ(host::AudioSession::shared().activationAttempts(), 0);
    // The store is read back from disk after the reset, so only values that reached the file
    // survive.
    EXPECT_FALSE(host::UserDefaults::standard().hasObject("unflushed"));
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("g_have_pinglun"), 1) << "what was flushed stays";

    // The legacy file is looked for where the data folder is now.
    host::ProcessState::resetAll();
    // A second folder proves that the lookup follows the folder chosen after the reset, not one
    // kept from before it. The file is written into its caches folder, and the value 4 is read
    // back through ember's UserDefault.
    host::testing::TempFolder other;
    ASSERT_TRUE(host::DataFolders::setUp(other.path()));
    std::ofstream(host::DataFolders::caches() + "/UserDefault.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><userDefaultRoot><legacy>4</legacy></userDefaultRoot>";
    EXPECT_EQ(ember::UserDefault::getInstance()->getIntegerForKey("legacy"), 4);
    // Reset again and return to this case's data folder, so the launch below reads the store this
    // run wrote.
    host::ProcessState::resetAll();
    ASSERT_TRUE(host::DataFolders::setUp(data_.path()));

    // The next start makes the adverts and shares again, and installs the
    // device's services, as the first did.
    launchTitle();
    // After a reset, the banner request count starts from zero, so exactly one request comes from
    // this start.
    EXPECT_EQ(host::AdBannerView::requests().size(), 1u);
    EXPECT_TRUE(host::ShareService::shared().isRegistered());
    EXPECT_EQ(host::ShareService::shared().registrationCount(), 1);
    EXPECT_NE(InterstitialObj::sharedInterstitialObj()->interstitial(), nullptr);
    EXPECT_NE(ember::TextDrawing::installed(), nullptr);
    EXPECT_NE(ember::Accelerometer::installed(), nullptr);
}

// The services and hooks of the process, changed as a run or a test changes
// them, are all back as a new process has them after one reset: nothing
// installed, nothing observed or scheduled, the folders not chosen.
TEST_F(FirstStateTest, OneResetReturnsTheServicesAndHooksOfEveryLayerToTheirFirstState) {
    // Any RunLoop callback, or any notification observer, that survives the reset would raise
    // these counts above zero.
    int loopCalls = 0;
    int heard = 0;
    host::testing::TempFolder other;
    // These objects are declared before the cases so they outlive the pointers that the cases
    // install.
    host::VirtualClock clock;
    StillAccelerometer accelerometer;
    BlankTextDrawing textDrawing;
    struct Case {
        const char* entry;
        std::function<void()> change;
        std::function<bool()> isFirst;
    };
    const Case cases[] = {
        {"host.RunLoop",
         [&] {
             // Leaves the loop stopped, with one refresh counted and a callback of every kind
             // registered.
             host::RunLoop& loop = host::RunLoop::main();
             loop.runOnce();
             loop.stop();
             loop.addDisplayLink([&] { ++loopCalls; }, 1);
             loop.addTimer(0, [&] { ++loopCalls; });
             loop.post([&] { ++loopCalls; });
             loop.setInputSource([&] { ++loopCalls; });
             loop.setNeedsLayout([&] { ++loopCalls; });
         },
         [&] {
             host::RunLoop& loop = host::RunLoop::main();
             // The state is read before runOnce, so the refresh count taken is the one left by the
             // reset. The runOnce that follows gives any leftover timer, post, input source or
             // layout callback a chance to fire and raise loopCalls.
             const bool first =
                 loop.getRefreshCount() == 0 && !loop.isStopped() && loop.liveDisplayLinkCount() == 0;
             loop.runOnce();
             return first && loopCalls == 0;
         }},
        {"host.DataFolders", [&] { ASSERT_TRUE(host::DataFolders::setUp(other.path())); },
         [] { return host::DataFolders::root().empty() && host::DataFolders::documents().empty(); }},
        {"host.Bundle", [] { host::Bundle::main().setRoot("/nowhere/bundle"); },
         [] { return host::Bundle::main().root() == firstBundleRoot(); }},
        {"host.Clock", [&] { host::Clock::install(&clock); },
         [] { return dynamic_cast<host::MonotonicClock*>(&host::Clock::current()) != nullptr; }},
        {"host.NotificationCenter",
         [&] {
             host::NotificationCenter::defaultCenter().addObserver(
                 "test.notice", [&](const std::string&, void*) { ++heard; });
         },
         [&] {
             // If the observer survived the reset, this post would raise heard.
             host::NotificationCenter::defaultCenter().post("test.notice");
             return heard == 0;
         }},
        {"host.MotionManager",
         [&] {
             host::MotionManager& motion = host::MotionManager::shared();
             motion.startAccelerometerUpdates([](const host::MotionSample&) {});
             motion.setAccelerometerUpdateInterval(0.5);
             motion.setStatusBarOrientation(host::MotionManager::LandscapeLeft);
         },
         [] {
             const host::MotionManager& motion = host::MotionManager::shared();
             // These are the first values the case expects: accelerometer off, an interval of 0.02
             // and a Portrait orientation.
             return !motion.isAccelerometerActive() && motion.accelerometerUpdateInterval() == 0.02 &&
                    motion.statusBarOrientation() == host::MotionManager::Portrait;
         }},
        {"host.GameControllers", [] { host::GameControllers::shared().start(); },
         [] { return !host::GameControllers::shared().isStarted(); }},
        {"ember.Accelerometer", [&] { ember::Accelerometer::install(&accelerometer); },
         [] { return ember::Accelerometer::installed() == nullptr; }},
        {"ember.TextDrawing", [&] { ember::TextDrawing::install(&textDrawing); },
         [] { return ember::TextDrawing::installed() == nullptr; }},
        {"ember.StatsLabelFactory", [] { ember::LabelAtlas::installStatsLabelFactory(); },
         [] { return ember::StatsLabelFactory::installed() == nullptr; }},
    };
    // All the changes are applied before the single reset, so one resetAll has to undo them all
    // together.
    for (const Case& c : cases)
        c.change();
    const std::vector<std::string> names = host::ProcessState::names();
    for (const Case& c : cases)
        EXPECT_TRUE(registered(names, c.entry)) << c.entry;

    host::ProcessState::resetAll();

    for (const Case& c : cases)
        EXPECT_TRUE(c.isFirst()) << c.entry;
}

} // namespace
} // namespace gametest
