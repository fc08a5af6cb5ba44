/*
 * Checks the glue that starts banner and interstitial adverts and sets up sharing. It reads back
 * the requests that the host ad and share services record once the game has launched. Settings are
 * put into ember::Configuration before launch, so that serviceSettings sees them. Adverts start
 * once per process, with the first room. A share's answer reaches the game on the main loop a
 * frame after shareGame and shows a toast label, which is found by its tag on the running scene.
 */
#include "tests/game/GameFixture.h"

#include "game/BannerObj.h"
#include "game/InterstitialObj.h"
#include "game/ServiceGlue.h"
#include "game/ServiceSettings.h"
#include "game/Toast.h"

#include "ember/foundation/base/Value.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/view/GLView.h"
#include "ember/text/Label.h"
#include "host/ads/AdBannerView.h"
#include "host/ads/AdInterstitial.h"
#include "host/share/ShareService.h"

namespace gametest {
namespace {

// The key the adverts expect when no setting overrides it; it is compared whole against the
// recorded requests.
const std::string kDefaultAdKey = "2f9c4e6a81b35d07c4e2a9f6b1d83e50";

class ServiceGlueTest : public GameTest {
protected:
    // Returns an empty string when there is no running scene, no child with the toast tag, or a
    // child that is not a Label, so an empty string means no toast is showing.
    std::string toastText() const {
        ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
        auto* label = scene ? dynamic_cast<ember::Label*>(scene->getChildByTag(Toast::kTextTag)) : nullptr;
        return label ? label->getString() : std::string();
    }
};

// Adverts start once per process, with the first room; every case starts as
// a fresh process.
TEST_F(ServiceGlueTest, TheFirstRoomStartsTheBannerAndTheAdvertWithTheKeyOnce) {
    launch(RoomPlan());
    const std::vector<host::AdBannerRequest>& banners = host::AdBannerView::requests();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].applicationKey, kDefaultAdKey);
    EXPECT_EQ(banners[0].adType, 1);
    EXPECT_EQ(banners[0].positionType, 128);
    EXPECT_FALSE(banners[0].manualRefresh);

    host::AdBannerView* banner = BannerObj::sharedInstance()->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->superview(), ember::Director::getInstance()->getOpenGLView()->getEAGLView());
    EXPECT_EQ(banner->frame().width, 0.0f) << "an empty frame: it covers nothing of the game";

    const auto& asked = host::AdInterstitialManager::shared().requests();
    // Four requests: three log-level calls, then the interstitial request, which carries the key
    // and asks for manual refresh and no video.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].logLevel, 8);
    EXPECT_EQ(asked[1].logLevel, 1);
    EXPECT_EQ(asked[2].logLevel, 2);
    EXPECT_EQ(asked[3].call, "interstitial");
    EXPECT_EQ(asked[3].applicationKey, kDefaultAdKey);
    EXPECT_TRUE(asked[3].manualRefresh);
    EXPECT_FALSE(asked[3].video);

    // Every later room and call leaves them as they are.
    TestRoom::create(RoomPlan());
    // Neither a second room nor a direct startAds call adds a request, so the counts stay at 1 and
    // 4.
    startAds();
    EXPECT_EQ(host::AdBannerView::requests().size(), 1u);
    EXPECT_EQ(host::AdInterstitialManager::shared().requests().size(), 4u);
}

// The key is a setting of any length, handed on whole: nothing is cut or
// written past a buffer, and the service refuses what is not a key.
TEST_F(ServiceGlueTest, TheAdvertKeyIsASettingHandedOnWhole) {
    // A 200-character key is passed on whole in the banner request. The service then gives back no
    // banner and no interstitial, so showInterstitialAd has nothing to show and the room stays.
    const std::string longKey(200, 'a');
    ember::Configuration::getInstance()->setValue("game.ads.application_key", ember::Value(longKey));
    EXPECT_EQ(serviceSettings().adKey, longKey);
    launch(RoomPlan());
    ASSERT_EQ(host::AdBannerView::requests().size(), 1u);
    EXPECT_EQ(host::AdBannerView::requests()[0].applicationKey, longKey);
    EXPECT_EQ(BannerObj::sharedInstance()->banner(), nullptr);
    EXPECT_EQ(InterstitialObj::sharedInterstitialObj()->interstitial(), nullptr);
    showInterstitialAd(); // no advert: nothing happens
    frames(1);
    EXPECT_NE(room(), nullptr);
}

TEST_F(ServiceGlueTest, SharingPassesItsPlatformsAndContentAndTheAnswerShowsAToast) {
    ember::Configuration* settings = ember::Configuration::getInstance();
    // Both secrets are set before launch, so the platforms that need them are configured.
    settings->setValue("game.share.chat_app_secret", ember::Value("0fabf4db4fc9e28984e52b5d08b5f9df"));
    settings->setValue("game.share.qq_app_key", ember::Value("Ab0zBa1eRw9gEm7q"));
    launch(RoomPlan());
    setupSharing();
    const host::ShareService& service = host::ShareService::shared();
    EXPECT_TRUE(service.isRegistered());
    EXPECT_EQ(service.appKey(), "5a1c9e3b7d20");
    EXPECT_FALSE(service.usesServerSettings());
    const auto& platforms = service.platformConfigs();
    // The configs are keyed by platform number. Platforms 22 and 23 get identical chat fields, and
    // the others are checked by a single field each.
    ASSERT_EQ(platforms.size(), 6u);
    const host::ShareFields chat = {{"app_id", "wx3f8a2c6e9b1d4f70"},
                                    {"app_secret", "0fabf4db4fc9e28984e52b5d08b5f9df"},
                                    {"redirect_uri", "https://share.example.com"}};
    EXPECT_EQ(platforms.at(22), chat);
    EXPECT_EQ(platforms.at(23), chat);
    EXPECT_EQ(platforms.at(24)[0].second, "1100000000");
    EXPECT_EQ(platforms.at(19)[0].second, "sms");
    EXPECT_EQ(platforms.at(18)[1].second, "email");
    EXPECT_EQ(platforms.at(21)[0].second, "copy");

    shareGame();
    ASSERT_EQ(service.menuRequests().size(), 1u);
    const host::ShareService::MenuRequest& menu = service.menuRequests()[0];
    const std::string icon = ember::FileUtils::getInstance()->fullPathForFilename("Icon-120.png");
    ASSERT_FALSE(icon.empty());
    const host::ShareFields content = {{"title", "Morvane 史上最难最神秘的密室逃生游戏"},
                                       {"content", "我正在玩'Morvane'一起来玩吧！"},
                                       {"url", "https://store.example.com/cn/app/id5820376114"},
                                       {"image", icon},
                                       {"type", "2"}};
    EXPECT_EQ(menu.content, content);
    EXPECT_FLOAT_EQ(menu.anchorX, 100);
    EXPECT_FLOAT_EQ(menu.anchorY, 100);
    EXPECT_EQ(menu.arrowDirection, 4);
    EXPECT_EQ(menu.platforms.size(), 6u);
    // Straight after shareGame no toast is shown. It appears after one frame and is gone after 2.1
    // s.
    EXPECT_EQ(toastText(), "") << "the answer comes after the call";
    frames(1);
    EXPECT_EQ(toastText(), "分享成功");
    seconds(2.1f);
    EXPECT_EQ(toastText(), "") << "gone after 2 s";

    // A failure answer shows the other toast text; a cancelled answer shows none, even after three
    // frames.
    host::ShareService::shared().setAnswer(host::ShareService::kFailure, 22);
    shareGame();
    frames(1);
    EXPECT_EQ(toastText(), "分享失败");
    seconds(2.1f);
    host::ShareService::shared().setAnswer(host::ShareService::kCancelled, 22);
    shareGame();
    frames(3);
    EXPECT_EQ(toastText(), "");
}

TEST_F(ServiceGlueTest, APlatformWithoutItsSecretIsNotOffered) {
    launch(RoomPlan());
    setupSharing();
    const auto& platforms = host::ShareService::shared().platformConfigs();
    // Without the two secrets only three platforms remain, and the menu offers just those, in
    // ascending order.
    EXPECT_EQ(platforms.size(), 3u);
    EXPECT_EQ(platforms.count(22), 0u);
    EXPECT_EQ(platforms.count(24), 0u);
    shareGame();
    ASSERT_EQ(host::ShareService::shared().menuRequests().size(), 1u);
    EXPECT_EQ(host::ShareService::shared().menuRequests()[0].platforms, (std::vector<int>{18, 19, 21}));
}

} // namespace
} // namespace gametest
