/*
 * Keeps the single full-screen advert. The holder asks the service's manager for an advert by key,
 * makes itself the advert's delegate, and detaches and removes it before a new request or when
 * dropped. The bridge forwards create and show calls to the holder, turning a null key into an
 * empty one.
 */
#include "game/InterstitialObj.h"

#include <mutex>

InterstitialObj* InterstitialObj::sharedInterstitialObj() {
    // call_once makes the first caller build the instance even when several threads arrive
    // together; the instance is never deleted.
    static std::once_flag once;
    static InterstitialObj* instance = nullptr;
    std::call_once(once, [] { instance = new InterstitialObj(); });
    return instance;
}

void InterstitialObj::createInterstitial(const std::string& key, int, bool manualRefresh, bool video) {
    host::AdInterstitialManager& manager = host::AdInterstitialManager::shared();
    // The previous advert is detached and removed before the new request, so only one advert at a
    // time has this object as its delegate.
    dropInterstitial(video);
    for (int level : {8, 1, 2})
        manager.setLogLevel(level);
    key_ = key;
    interstitial_ = manager.interstitial(key, manualRefresh, video);
    if (interstitial_) interstitial_->setDelegate(this);
}

void InterstitialObj::dropInterstitial(bool video) {
    if (!interstitial_) return;
    interstitial_->setDelegate(nullptr);
    host::AdInterstitialManager::shared().removeInterstitial(key_, video);
    interstitial_ = nullptr;
}

void InterstitialObj::dropInterstitial() {
    // The video flag comes from the advert itself, so the manager removes it as the kind it was
    // made as; the key is cleared even when there is no advert.
    if (interstitial_) dropInterstitial(interstitial_->isVideo());
    key_.clear();
}

void InterstitialObj::showInterstitial() {
    if (interstitial_) interstitial_->show(true);
}

void InterstitialObj::hideInterstitial() {
    if (interstitial_) interstitial_->cancel();
}

void InterstitialObj::refreshAd() {
    if (interstitial_) interstitial_->refresh();
}

InterstitialBridge* InterstitialBridge::getInstance() {
    static std::once_flag once;
    static InterstitialBridge* instance = nullptr;
    std::call_once(once, [] { instance = new InterstitialBridge(); });
    return instance;
}

void InterstitialBridge::createInterstitial(const char* key, int type, bool manualRefresh, bool video) {
    InterstitialObj::sharedInterstitialObj()->createInterstitial(key ? key : "", type, manualRefresh, video);
}

void InterstitialBridge::showInterstitial() {
    InterstitialObj::sharedInterstitialObj()->showInterstitial();
}
