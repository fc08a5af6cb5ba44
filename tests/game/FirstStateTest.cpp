#include "tests/game/GameFixture.h"

#include "game/InterstitialObj.h"
#include "game/MainScene.h"
#include "game/ServiceGlue.h"

#include "ember/foundation/config/UserDefault.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "host/ads/AdBannerView.h"
#include "host/ads/AdInterstitial.h"
#include "host/app/Alerts.h"
#include "host/app/ProcessState.h"
#include "host/app/UrlOpener.h"
#include "host/audio/AudioSession.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/DataFolders.h"
#include "host/share/ShareService.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace gametest {
namespace {

using FirstStateTest = GameTest;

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

// A played and quit game leaves state in every layer; one reset gives the
// next start what a new process has: nothing recorded, the music on, the
// adverts and sounds to start again, the store read from disk, the legacy key
// file looked for in the data folder of now.
TEST_F(FirstStateTest, OneResetReturnsTheHostTheEngineAndTheGameToTheirFirstState) {
    launchTitle();
    MainScene* title = titleLayer();
    ASSERT_NE(title, nullptr);
    title->onSoundClicked(nullptr);
    ASSERT_FALSE(MainScene::isMusicOn());
    rateGame();
    shareGame();
    showInterstitialAd();
    frames(2);
    ASSERT_TRUE(advertOnScreen());
    host::Alerts::show(host::Alert{"title", "message", {"OK"}});
    host::AudioSession::shared().setCategory(host::AudioSession::Category::Playback);
    host::ShareService::shared().setAnswer(host::ShareService::kFailure, host::ShareService::kQQ);
    ASSERT_EQ(program_->stop(), 0);
    program_.reset();
    // Written after the program's last flush: a new process never sees it.
    host::UserDefaults::standard().setInteger("unflushed", 5);

    const std::vector<std::string> names = host::ProcessState::names();
    for (const char* name : {"host.UserDefaults", "host.UrlOpener", "host.Alerts", "host.AdBannerView",
                             "host.AdInterstitialManager", "host.ShareService", "host.AudioSession",
                             "ember.UserDefault", "game.MusicOn", "game.SoundsPreloaded", "game.Ads"})
        EXPECT_TRUE(registered(names, name)) << name;

    host::ProcessState::resetAll();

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
    EXPECT_FALSE(host::UserDefaults::standard().hasObject("unflushed"));
    EXPECT_EQ(host::UserDefaults::standard().integerForKey("g_have_pinglun"), 1) << "what was flushed stays";

    // The legacy file is looked for where the data folder is now.
    host::ProcessState::resetAll();
    host::testing::TempFolder other;
    ASSERT_TRUE(host::DataFolders::setUp(other.path()));
    std::ofstream(host::DataFolders::caches() + "/UserDefault.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><userDefaultRoot><legacy>4</legacy></userDefaultRoot>";
    EXPECT_EQ(ember::UserDefault::getInstance()->getIntegerForKey("legacy"), 4);
    host::ProcessState::resetAll();
    ASSERT_TRUE(host::DataFolders::setUp(data_.path()));

    // The next start makes the adverts and shares again, as the first did.
    launchTitle();
    EXPECT_EQ(host::AdBannerView::requests().size(), 1u);
    EXPECT_TRUE(host::ShareService::shared().isRegistered());
    EXPECT_EQ(host::ShareService::shared().registrationCount(), 1);
    EXPECT_NE(InterstitialObj::sharedInterstitialObj()->interstitial(), nullptr);
}

} // namespace
} // namespace gametest
