/*
 * Connects the game to the advert, sharing and store services, reading the identifiers afresh from
 * serviceSettings at each call. Texts for the share service are first put in an engine dictionary
 * by textDictionary and then flattened into ShareFields pairs by fieldsOf. startAds guards itself
 * with adsStarted and registers stopAds with ProcessState, so a process reset hides the banner,
 * drops the full-screen advert and lets ads start again. rateGame grants its hint bonus inside a
 * SaveBatch before it opens the rating page.
 */
#include "game/ServiceGlue.h"

#include "game/BannerObj.h"
#include "game/InterstitialObj.h"
#include "game/SavedKeys.h"
#include "game/ServiceSettings.h"
#include "game/Toast.h"

#include "ember/foundation/base/BoxedValue.h"
#include "ember/foundation/base/Dictionary.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/platform/ios/Application.h"
#include "host/app/ProcessState.h"

#include <climits>

namespace {

bool adsStarted = false;

const char* const kRatedKey = "g_have_pinglun";
constexpr int kRatingHints = 3;
constexpr float kToastSeconds = 2.0f;

// The sharing service's binding: a dictionary of texts, in its order.
host::ShareFields fieldsOf(const ember::__Dictionary* dictionary) {
    host::ShareFields fields;
    for (const ember::DictionaryEntry& entry : *dictionary) {
        // A value that is not a string still gives a pair, with empty text, so every key of the
        // dictionary reaches the service.
        const auto* text = dynamic_cast<const ember::__String*>(entry.object);
        fields.emplace_back(entry.strKey, text ? text->getString() : std::string());
    }
    return fields;
}

ember::__Dictionary* textDictionary(std::initializer_list<std::pair<const char*, std::string>> entries) {
    ember::__Dictionary* dictionary = ember::__Dictionary::create();
    for (const auto& [key, value] : entries)
        dictionary->setObject(ember::__String::create(value), key);
    return dictionary;
}

// Every platform gets the same three keys, app_id, app_secret and redirect_uri, and they all share
// one redirect address.
void configurePlatform(int type, const std::string& appId, const std::string& secret,
                       const std::string& redirect) {
    ember::__Dictionary* config =
        textDictionary({{"app_id", appId}, {"app_secret", secret}, {"redirect_uri", redirect}});
    host::ShareService::shared().setPlatformConfig(type, fieldsOf(config));
}

void stopAds() {
    // Cleared first, so a startAds after the reset creates the adverts anew instead of returning
    // at once.
    adsStarted = false;
    BannerObj::sharedInstance()->hideBanner();
    InterstitialObj::sharedInterstitialObj()->dropInterstitial();
}

} // namespace

void startAds() {
    // A second call does nothing until a process reset runs stopAds.
    if (adsStarted) return;
    adsStarted = true;
    const std::string key = serviceSettings().adKey;
    BannerBridge::getInstance()->createBanner(key.c_str(), 1, 128, false);
    InterstitialBridge::getInstance()->createInterstitial(key.c_str(), 6, true, false);
    // Registered after the service's adverts were made: the holders let go of
    // them before the service forgets them.
    host::ProcessState::add("game.Ads", stopAds);
}

void showInterstitialAd() {
    InterstitialBridge::getInstance()->showInterstitial();
}

void setupSharing() {
    const ServiceSettings settings = serviceSettings();
    host::ShareService& service = host::ShareService::shared();
    service.registerApp(settings.shareKey, false);
    const std::string& redirect = settings.shareRedirectUri;
    configurePlatform(host::ShareService::kChatSession, settings.chatAppId, settings.chatAppSecret, redirect);
    configurePlatform(host::ShareService::kChatTimeline, settings.chatAppId, settings.chatAppSecret,
                      redirect);
    configurePlatform(host::ShareService::kQQ, settings.qqAppId, settings.qqAppKey, redirect);
    // These platforms take no real credentials, so their own names fill the id and secret fields.
    configurePlatform(host::ShareService::kSms, "sms", "sms", redirect);
    configurePlatform(host::ShareService::kEmail, "email", "email", redirect);
    configurePlatform(host::ShareService::kCopy, "copy", "copy", redirect);
}

void shareGame() {
    const ServiceSettings settings = serviceSettings();
    const std::string icon = ember::FileUtils::getInstance()->fullPathForFilename("Icon-120.png");
    ember::__Dictionary* content = textDictionary({
        {"title", "Morvane 史上最难最神秘的密室逃生游戏"},
        {"content", "我正在玩'Morvane'一起来玩吧！"},
        {"url", storePageUrl(settings)},
        {"image", icon},
        {"type", ember::__String::createWithFormat("%d", 2)->getString()},
    });
    // A menu that cannot open is only logged; the player sees no toast.
    if (!host::ShareService::shared().showShareMenu(fieldsOf(content), 100, 100, 4, onShareResult))
        ember::log("share: the share menu could not be opened");
}

void onShareResult(int state, int, const host::ShareFields&, const std::string&) {
    if (state == host::ShareService::kSuccess) {
        Toast::makeText("分享成功", kToastSeconds);
    } else if (state == host::ShareService::kFailure) {
        Toast::makeText("分享失败", kToastSeconds);
    }
}

void rateGame() {
    {
        // The bonus and its flag reach the disk together: a kill can neither
        // grant the bonus twice nor lose it.
        SaveBatch batch;
        // A stored 0 means no bonus has been granted yet. Once the flag is 1, later calls skip the
        // bonus but still open the page.
        if (loadInt(kRatedKey) == 0) {
            // The count comes from the store, which an edit may have pushed
            // to the limit.
            const int hints = getHintCount();
            // Clamped so the sum cannot overflow: 10 gives 13, while INT_MAX - 1 gives INT_MAX.
            setHintCount(hints > INT_MAX - kRatingHints ? INT_MAX : hints + kRatingHints);
            saveInt(kRatedKey, 1);
        }
    }
    // The batch has already closed and flushed by this point, so the bonus is on disk before the
    // store page opens. If there is no application, the page is simply not opened.
    if (ember::Application* application = ember::Application::getInstance())
        application->openURL(storeRatingUrl(serviceSettings()));
}
