#pragma once

#include "host/ads/AdBannerView.h"

#include <memory>
#include <string>

// Holds the advertising service's banner and is its delegate. One shared
// instance, for the life of the process.
class BannerObj : public host::AdBannerDelegate {
public:
    static BannerObj* sharedInstance();

    // Replaces any banner with a new one for the key; the view (owned here)
    // starts with an empty frame. Null when the service refuses.
    host::AdBannerView* createBanner(const std::string& key, int adType, int positionType,
                                     bool manualRefresh);
    // Takes the banner off its parent view and releases it.
    void hideBanner();
    void refreshAd();
    void hideBannerView();
    void showBannerView();

    host::AdBannerView* banner() const { return adbanner.get(); }

private:
    BannerObj() = default;

    std::unique_ptr<host::AdBannerView> adbanner;
};

// The game's way to the banner holder.
class BannerBridge {
public:
    static BannerBridge* getInstance();
    // Makes the banner and puts it on the GL view's platform view, above the
    // game's drawing.
    void createBanner(const char* key, int adType, int positionType, bool manualRefresh);

private:
    BannerBridge() = default;
};
