#pragma once

#include "game/AdPlaceholder.h"
#include "host/ads/AdInterstitial.h"

#include <string>

// Holds the advertising service's full-screen advert for the application key
// and is its delegate: the advert shows over the game through the
// placeholder, and when the player closes it, it is cancelled. One shared
// instance, for the life of the process.
class InterstitialObj : public host::AdInterstitialDelegate {
public:
    static InterstitialObj* sharedInterstitialObj();

    // Drops an advert made before, sets the service's log levels, and asks
    // the service for the advert of the key. The type is not passed on.
    void createInterstitial(const std::string& key, int type, bool manualRefresh, bool video);
    // Nothing without an advert.
    void showInterstitial();
    void hideInterstitial();
    void refreshAd();
    host::AdPresenter* viewControllerForPresentingInterstitialModalView() { return &placeholder_; }

    host::AdPresenter* presenterForInterstitial(host::AdInterstitial*) override {
        return viewControllerForPresentingInterstitialModalView();
    }
    void interstitialWasDismissed(host::AdInterstitial*) override { hideInterstitial(); }

    host::AdInterstitial* interstitial() const { return interstitial_; }
    const AdPlaceholder& placeholder() const { return placeholder_; }

    // Lets go of the advert (the service forgets it) and of the key.
    void dropInterstitial();

private:
    InterstitialObj() = default;
    void dropInterstitial(bool video);

    host::AdInterstitial* interstitial_ = nullptr; // the service's
    std::string key_;
    AdPlaceholder placeholder_;
};

// The game's way to the full-screen advert holder.
class InterstitialBridge {
public:
    static InterstitialBridge* getInstance();
    void createInterstitial(const char* key, int type, bool manualRefresh, bool video);
    void showInterstitial();

private:
    InterstitialBridge() = default;
};
