/*
 * Manages full-screen adverts. A manager makes one advert per key and kind and shows it through a
 * presenter that the delegate supplies. The advert leaves the screen on cancel, when the player
 * closes it, or when it is destroyed. presenter_ is non-null only while the advert is shown, and
 * takeOffScreen is the one place that clears it. The manager is a lazily made singleton that logs
 * each call and owns its adverts in a map. A process-state reset deletes the manager.
 */
#include "host/ads/AdInterstitial.h"

#include "host/ads/AdKeys.h"
#include "host/app/ProcessState.h"
#include "host/app/ServiceLog.h"

namespace host {

AdInterstitial::AdInterstitial(std::string key, bool manualRefresh, bool video)
    : key_(std::move(key)), manualRefresh_(manualRefresh), video_(video) {}

AdInterstitial::~AdInterstitial() {
    // Destroying a shown advert, as removeInterstitial does by erasing it, first dismisses it from
    // its presenter.
    takeOffScreen();
}

bool AdInterstitial::show(bool) {
    const std::string key = maskedForLog(key_);
    // A second show while the advert is on screen is refused rather than presented twice.
    if (presenter_) {
        serviceDetail("[ads] full-screen advert %s already shows\n", key.c_str());
        return false;
    }
    AdPresenter* presenter = delegate_ ? delegate_->presenterForInterstitial(this) : nullptr;
    if (!presenter) {
        serviceDetail("[ads] full-screen advert %s: nothing to present it from\n", key.c_str());
        // Without a presenter, shown_ stays unchanged, and the delegate hears of the failure when
        // one is set.
        if (delegate_) delegate_->interstitialDidFail(this, "no presenter");
        return false;
    }
    ++shown_;
    serviceDetail("[ads] full-screen advert %s shown (%d)\n", key.c_str(), shown_);
    // delegate_ cannot be null here, since the presenter could only have come from it.
    delegate_->interstitialWillPresent(this);
    // Set before presentAdvert, so a presenter that calls back into closedByPlayer sees the advert
    // as shown.
    presenter_ = presenter;
    presenter->presentAdvert(this);
    return true;
}

void AdInterstitial::takeOffScreen() {
    AdPresenter* presenter = presenter_;
    // Cleared before dismissAdvert, so a re-entrant call finds nothing and the presenter is never
    // told twice.
    presenter_ = nullptr;
    if (presenter) presenter->dismissAdvert(this);
}

void AdInterstitial::cancel() {
    takeOffScreen();
}

void AdInterstitial::closedByPlayer() {
    // A close while the advert is not presented is ignored, so the delegate never hears a
    // dismissal twice.
    if (!presenter_) return;
    serviceDetail("[ads] full-screen advert %s closed\n", maskedForLog(key_).c_str());
    takeOffScreen();
    if (delegate_) delegate_->interstitialWasDismissed(this);
}

namespace {
AdInterstitialManager*& sharedManager() {
    static AdInterstitialManager* manager = nullptr;
    return manager;
}
} // namespace

AdInterstitialManager& AdInterstitialManager::shared() {
    AdInterstitialManager*& manager = sharedManager();
    if (!manager) {
        manager = new AdInterstitialManager();
        ProcessState::add("host.AdInterstitialManager", [] {
            delete sharedManager();
            sharedManager() = nullptr;
        });
    }
    return *manager;
}

AdInterstitial* AdInterstitialManager::interstitial(const std::string& key, bool manualRefresh, bool video) {
    requests_.push_back(Request{"interstitial", key, manualRefresh, video, 0});
    if (!isAdApplicationKey(key)) {
        serviceDetail("[ads] full-screen advert refused: key %s\n", maskedForLog(key).c_str());
        return nullptr;
    }
    // operator[] inserts an empty slot on first use. The same key with video off and with video on
    // gets two separate adverts.
    std::unique_ptr<AdInterstitial>& slot = adverts_[{key, video}];
    if (!slot) {
        slot.reset(new AdInterstitial(key, manualRefresh, video));
        serviceDetail("[ads] full-screen advert made: key %s, manual refresh %s, video %s\n",
                      maskedForLog(key).c_str(), manualRefresh ? "on" : "off", video ? "on" : "off");
    }
    // Later calls for the same pair return the same advert and ignore their manualRefresh value.
    return slot.get();
}

void AdInterstitialManager::removeInterstitial(const std::string& key, bool video) {
    requests_.push_back(Request{"remove", key, false, video, 0});
    adverts_.erase({key, video});
}

void AdInterstitialManager::setLogLevel(int flags) {
    requests_.push_back(Request{"log level", std::string(), false, false, flags});
}

} // namespace host
