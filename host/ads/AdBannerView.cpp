/*
 * Creates banner views only after checking the key and both types, and records every request in a
 * process-wide list that a process-state reset empties. The constructor and destructor keep a
 * count of live banners. A view only holds the frame, parent, hidden flag and refresh count that
 * its owner sets.
 */
#include "host/ads/AdBannerView.h"

#include "host/ads/AdKeys.h"
#include "host/app/ProcessState.h"
#include "host/app/ServiceLog.h"

namespace host {

namespace {
// Raised in the constructor and lowered in the destructor, so it counts banners from create that
// are still owned.
int liveBanners = 0;

std::vector<AdBannerRequest>& records() {
    // Allocated once and never deleted, so the list stays usable even during static destruction.
    static std::vector<AdBannerRequest>* list = new std::vector<AdBannerRequest>();
    return *list;
}
} // namespace

std::unique_ptr<AdBannerView> AdBannerView::create(const std::string& applicationKey, int adType,
                                                   AdBannerDelegate* delegate, int positionType,
                                                   bool manualRefresh) {
    AdBannerRequest request{applicationKey, adType, positionType, manualRefresh};
    ProcessState::add("host.AdBannerView", [] { records().clear(); });
    // Recorded before the checks, so refused calls also appear in requests().
    records().push_back(request);
    const std::string key = maskedForLog(applicationKey);
    // Example: a valid key with ad type 1 and position type 0 is refused, and create returns null.
    if (!isAdApplicationKey(applicationKey) || adType <= 0 || positionType <= 0) {
        serviceDetail("[ads] banner refused: key %s, ad type %d, position type %d\n", key.c_str(), adType,
                      positionType);
        return nullptr;
    }
    serviceDetail("[ads] banner made: key %s, ad type %d, position type %d, manual refresh %s\n", key.c_str(),
                  adType, positionType, manualRefresh ? "on" : "off");
    std::unique_ptr<AdBannerView> banner(new AdBannerView(std::move(request), delegate));
    // The delegate hears of the banner before create returns it; it gets a raw pointer and does
    // not own the banner.
    if (delegate) delegate->bannerDidInitialise(banner.get());
    return banner;
}

AdBannerView::AdBannerView(AdBannerRequest request, AdBannerDelegate* delegate)
    : request_(std::move(request)), delegate_(delegate) {
    ++liveBanners;
}

AdBannerView::~AdBannerView() {
    --liveBanners;
}

void AdBannerView::setCenter(float x, float y) {
    // Example: with width 320 and height 50, a centre of (160, 25) gives an origin of (0, 0).
    frame_.x = x - frame_.width / 2;
    frame_.y = y - frame_.height / 2;
}

void AdBannerView::addToSuperview(const void* parent) {
    superview_ = parent;
}

void AdBannerView::refreshAd() {
    ++refreshes_;
}

int AdBannerView::liveCount() {
    return liveBanners;
}

const std::vector<AdBannerRequest>& AdBannerView::requests() {
    return records();
}

} // namespace host
