/*
 * Tests the advert layer: key checks and log masking, banners made through AdBannerView::create,
 * and interstitials handed out by the shared AdInterstitialManager. Each create, lookup and
 * removal in these tests is recorded in a request list whether or not it succeeds, and the tests
 * read those lists back, with ProcessState::resetAll clearing the shared counts and lists first.
 * An interstitial reaches the screen only through the AdPresenter its delegate offers, and it
 * reports to that delegate as it is shown and dismissed.
 */
#include "host/ads/AdBannerView.h"
#include "host/ads/AdInterstitial.h"
#include "host/ads/AdKeys.h"
#include "host/app/ProcessState.h"
#include "host/app/ServiceLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Thirty-two hex digits in both letter cases, so slices and extensions of it make the near-miss
// keys below.
const std::string kKey = "0123456789abcdefABCDEF0123456789";

TEST(AdKeys, OnlyThirtyTwoHexDigitsAreAKey) {
    struct Case {
        std::string key;
        bool valid;
    };
    const Case cases[] = {
        {kKey, true},
        {kKey.substr(1), false}, // 31 digits
        {kKey + "0", false},     // 33: would overrun a 33-byte buffer
        {"0123456789abcdefABCDEF012345678g", false},
        {std::string(32, ' '), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(isAdApplicationKey(c.key), c.valid);
    }
    // The mask keeps the length and, for longer text, only the last four characters: "abc" shows
    // no ending, and the newline that ends "abcdefg\n" is printed as '?'.
    EXPECT_EQ(maskedForLog(kKey), "(32 characters, ending 6789)");
    EXPECT_EQ(maskedForLog("abc"), "(3 characters)");
    EXPECT_EQ(maskedForLog(std::string("abcdefg\n")), "(8 characters, ending efg?)");
}

TEST(AdBannerView, MakesABannerForAValidRequestAndRecordsEveryRequest) {
    // Cleared first so the liveCount and requests() figures below count only this test's banners.
    ProcessState::resetAll();
    struct Case {
        std::string key;
        int adType;
        int positionType;
        bool made;
    };
    const Case cases[] = {
        {kKey, 1, 128, true},
        {kKey.substr(0, 16), 1, 128, false},
        {kKey, 0, 128, false},
        {kKey, 1, -1, false},
    };
    // Each banner is destroyed at the end of its iteration, so at most one is live at a time and
    // liveCount is back to 0 after the loop; the refused cases are a 16-digit key, ad type 0 and
    // position -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + std::to_string(c.adType) + " " + std::to_string(c.positionType));
        std::unique_ptr<AdBannerView> banner =
            AdBannerView::create(c.key, c.adType, nullptr, c.positionType, false);
        EXPECT_EQ(banner != nullptr, c.made);
        if (banner) {
            EXPECT_EQ(AdBannerView::liveCount(), 1);
            EXPECT_EQ(banner->request().positionType, 128);
        }
    }
    EXPECT_EQ(AdBannerView::liveCount(), 0);
    // All four attempts are recorded in call order, the refused ones included, and the final
    // create argument false shows up as manualRefresh.
    ASSERT_EQ(AdBannerView::requests().size(), 4u);
    EXPECT_EQ(AdBannerView::requests()[0].applicationKey, kKey);
    EXPECT_EQ(AdBannerView::requests()[0].adType, 1);
    EXPECT_FALSE(AdBannerView::requests()[0].manualRefresh);
}

TEST(AdBannerView, KeepsItsFrameParentAndDelegateAsTheOwnerSetsThem) {
    struct Delegate : AdBannerDelegate {
        int initialised = 0;
        void bannerDidInitialise(AdBannerView*) override { ++initialised; }
    } delegate;
    std::unique_ptr<AdBannerView> banner = AdBannerView::create(kKey, 1, &delegate, 128, true);
    ASSERT_TRUE(banner);
    // The delegate hears bannerDidInitialise during create itself, before the owner has set
    // anything.
    EXPECT_EQ(delegate.initialised, 1);
    banner->setFrame(AdRect{10, 20, 300, 50});
    // setCenter moves the frame and keeps its size: x = 200 - 300/2 = 50 and y = 100 - 50/2 = 75,
    // while the width stays 300.
    banner->setCenter(200, 100);
    EXPECT_FLOAT_EQ(banner->frame().x, 50);
    EXPECT_FLOAT_EQ(banner->frame().y, 75);
    EXPECT_FLOAT_EQ(banner->bounds().width, 300);
    // Any address serves as the parent, since the banner only keeps the pointer and hands it back.
    int parent = 0;
    banner->addToSuperview(&parent);
    EXPECT_EQ(banner->superview(), &parent);
    banner->removeFromSuperview();
    EXPECT_EQ(banner->superview(), nullptr);
}

TEST(AdBannerView, LogsNeverCarryTheWholeKey) {
    // With details shown the service log goes to stderr, where it is captured; details are turned
    // off again right after the capture.
    setServiceDetailsShown(true);
    ::testing::internal::CaptureStderr();
    AdBannerView::create(kKey, 1, nullptr, 128, false);
    // Thirty-four digits, so refused; because it starts with kKey, the search for kKey below also
    // covers this refused key.
    AdBannerView::create(kKey + "ff", 1, nullptr, 128, false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    setServiceDetailsShown(false);
    EXPECT_NE(log.find("banner made"), std::string::npos) << log;
    EXPECT_NE(log.find("banner refused"), std::string::npos) << log;
    EXPECT_EQ(log.find(kKey), std::string::npos) << log;
}

// Records what the advert asks of the game.
class RecordingPresenter : public AdPresenter, public AdInterstitialDelegate {
public:
    // Each presenter call and delegate callback appends its name here, so a test can compare the
    // whole order.
    std::vector<std::string> events;
    // When false, presenterForInterstitial offers nothing, which makes show fail.
    bool offerPresenter = true;

    void presentAdvert(AdInterstitial*) override { events.push_back("present"); }
    void dismissAdvert(AdInterstitial*) override { events.push_back("dismiss"); }
    AdPresenter* presenterForInterstitial(AdInterstitial*) override {
        return offerPresenter ? this : nullptr;
    }
    void interstitialDidFail(AdInterstitial*, const std::string&) override { events.push_back("failed"); }
    void interstitialWillPresent(AdInterstitial*) override { events.push_back("will present"); }
    void interstitialWasDismissed(AdInterstitial*) override { events.push_back("dismissed"); }
};

class AdInterstitialTest : public ::testing::Test {
protected:
    // The manager is one shared object, so its adverts and request list are cleared before and
    // after each test.
    void SetUp() override { ProcessState::resetAll(); }
    void TearDown() override { ProcessState::resetAll(); }
    AdInterstitialManager& manager() { return AdInterstitialManager::shared(); }
};

TEST_F(AdInterstitialTest, OneAdvertPerKeyAndKindAndNoneForABadKey) {
    AdInterstitial* plain = manager().interstitial(kKey, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isManualRefresh());
    EXPECT_FALSE(plain->isVideo());
    // The same key and kind give back the same advert; asking for a video through the third
    // argument makes a separate one.
    EXPECT_EQ(manager().interstitial(kKey, true), plain);
    AdInterstitial* video = manager().interstitial(kKey, true, true);
    ASSERT_NE(video, nullptr);
    EXPECT_NE(video, plain);
    EXPECT_EQ(manager().interstitial("not a key", true), nullptr);
    EXPECT_EQ(manager().liveCount(), 2);
    manager().removeInterstitial(kKey, true);
    EXPECT_EQ(manager().liveCount(), 1);
    manager().setLogLevel(8);
    // Six requests: the four lookups (the repeat and the refused key included), the removal and
    // the log level, in that order.
    ASSERT_EQ(manager().requests().size(), 6u);
    EXPECT_EQ(manager().requests()[3].applicationKey, "not a key");
    EXPECT_EQ(manager().requests()[4].call, "remove");
    EXPECT_EQ(manager().requests()[5].logLevel, 8);
}

TEST_F(AdInterstitialTest, ShowsThroughThePresenterUntilThePlayerClosesIt) {
    RecordingPresenter game;
    AdInterstitial* advert = manager().interstitial(kKey, true);
    ASSERT_NE(advert, nullptr);
    advert->setDelegate(&game);
    EXPECT_TRUE(advert->show(true));
    EXPECT_TRUE(advert->isPresented());
    // A second show while one advert is on screen is refused and adds no events.
    EXPECT_FALSE(advert->show(true)) << "one advert on screen at a time";
    advert->closedByPlayer();
    EXPECT_FALSE(advert->isPresented());
    advert->closedByPlayer(); // nothing on screen: nothing happens
    EXPECT_TRUE(advert->show(true)) << "shown again once it has left the screen";
    // cancel dismisses through the presenter but, unlike closedByPlayer, sends no "dismissed" to
    // the delegate; the second cancel finds nothing on screen, and shownCount counts only the two
    // shows that succeeded.
    advert->cancel();
    advert->cancel();
    EXPECT_EQ(advert->shownCount(), 2);
    const std::vector<std::string> expected = {"will present", "present", "dismiss", "dismissed",
                                               "will present", "present", "dismiss"};
    EXPECT_EQ(game.events, expected);
}

TEST_F(AdInterstitialTest, WithoutAPresenterNothingShowsAndTheOwnerHears) {
    RecordingPresenter game;
    game.offerPresenter = false;
    AdInterstitial* advert = manager().interstitial(kKey, true);
    ASSERT_NE(advert, nullptr);
    // Without a delegate show fails with no event; with a delegate that offers no presenter it
    // fails and the delegate hears "failed" once.
    EXPECT_FALSE(advert->show(true)) << "no delegate";
    advert->setDelegate(&game);
    EXPECT_FALSE(advert->show(true));
    EXPECT_EQ(game.events, std::vector<std::string>{"failed"});
    EXPECT_EQ(advert->shownCount(), 0);
}

TEST_F(AdInterstitialTest, RemovingAShownAdvertTakesItOffTheScreen) {
    RecordingPresenter game;
    AdInterstitial* advert = manager().interstitial(kKey, true);
    ASSERT_NE(advert, nullptr);
    advert->setDelegate(&game);
    advert->show(true);
    // Removing by key alone also drops the advert that is on screen, which is dismissed through
    // the presenter first.
    manager().removeInterstitial(kKey);
    EXPECT_EQ(game.events.back(), "dismiss");
    EXPECT_EQ(manager().liveCount(), 0);
}

} // namespace
} // namespace host
