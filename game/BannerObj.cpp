/*
 * Holds a single ad banner for the process. BannerObj owns the view through a unique_ptr and is
 * its delegate. BannerBridge makes the banner through that holder and attaches it to the GL view's
 * platform view. Each holder is made once through call_once and never deleted. hideBanner destroys
 * the banner, while hideBannerView and showBannerView only toggle its visibility.
 */
#include "game/BannerObj.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/view/GLView.h"

#include <mutex>

BannerObj* BannerObj::sharedInstance() {
    static std::once_flag once;
    static BannerObj* instance = nullptr;
    // call_once makes sure a single instance is made even when the first calls race.
    std::call_once(once, [] { instance = new BannerObj(); });
    return instance;
}

host::AdBannerView* BannerObj::createBanner(const std::string& key, int adType, int positionType,
                                            bool manualRefresh) {
    // The old banner's delegate is cleared and its view removed before the new one replaces it.
    if (adbanner) hideBanner();
    adbanner = host::AdBannerView::create(key, adType, this, positionType, manualRefresh);
    if (!adbanner) return nullptr;
    adbanner->setFrame(host::AdRect{});
    const host::AdRect bounds = adbanner->bounds();
    adbanner->setCenter(bounds.width, bounds.height);
    return adbanner.get();
}

void BannerObj::hideBanner() {
    if (!adbanner) return;
    // Cleared first, so the view being released cannot call back into this holder.
    adbanner->setDelegate(nullptr);
    adbanner->removeFromSuperview();
    adbanner.reset();
}

void BannerObj::refreshAd() {
    if (adbanner) adbanner->refreshAd();
}

// Only hides the view; the banner and its ad stay, unlike hideBanner.
void BannerObj::hideBannerView() {
    if (adbanner) adbanner->setHidden(true);
}

void BannerObj::showBannerView() {
    if (adbanner) adbanner->setHidden(false);
}

BannerBridge* BannerBridge::getInstance() {
    static std::once_flag once;
    static BannerBridge* instance = nullptr;
    std::call_once(once, [] { instance = new BannerBridge(); });
    return instance;
}

void BannerBridge::createBanner(const char* key, int adType, int positionType, bool manualRefresh) {
    host::AdBannerView* banner =
        BannerObj::sharedInstance()->createBanner(key ? key : "", adType, positionType, manualRefresh);
    ember::GLView* view = ember::Director::getInstance()->getOpenGLView();
    // With no GL view the banner is still made and kept, but it is never attached.
    if (banner && view) banner->addToSuperview(view->getEAGLView());
}
