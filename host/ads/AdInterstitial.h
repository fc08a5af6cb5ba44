#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

class AdInterstitial;

// Shows a presented advert over the application and takes it off again (the
// phone's view controller that an advert is presented from). Whoever draws
// it calls AdInterstitial::closedByPlayer when the player closes it.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void presentAdvert(AdInterstitial* advert) = 0;
    virtual void dismissAdvert(AdInterstitial* advert) = 0;
};

// What a full-screen advert tells its owner. Only the presenter question must
// be answered; the other callbacks do nothing unless overridden.
class AdInterstitialDelegate {
public:
    virtual ~AdInterstitialDelegate() = default;
    // Where the advert is shown; null when nothing can show it.
    virtual AdPresenter* presenterForInterstitial(AdInterstitial* advert) = 0;
    virtual void interstitialDidStart(AdInterstitial*) {}
    virtual void interstitialIsReady(AdInterstitial*) {}
    virtual void interstitialDidFail(AdInterstitial*, const std::string&) {}
    virtual void interstitialWillPresent(AdInterstitial*) {}
    // The player closed the advert.
    virtual void interstitialWasDismissed(AdInterstitial*) {}
};

// One full-screen advert for an application key, as the manager hands it
// out. It is ready at once (the stand-in fetches nothing) and can be shown
// again as soon as it has left the screen. Main thread only.
class AdInterstitial {
public:
    const std::string& applicationKey() const { return key_; }
    bool isManualRefresh() const { return manualRefresh_; }
    bool isVideo() const { return video_; }

    void setDelegate(AdInterstitialDelegate* delegate) { delegate_ = delegate; }
    AdInterstitialDelegate* delegate() const { return delegate_; }

    // Presents the advert through the delegate's presenter. False, with a log
    // line, while it is already on screen or when nobody can present it.
    bool show(bool animated);
    // Takes a presented advert off the screen without telling the delegate;
    // nothing happens when it is not shown.
    void cancel();
    void refresh() { ++refreshes_; }
    // The player closed it: it leaves the screen, then the delegate hears
    // that it was dismissed.
    void closedByPlayer();

    bool isPresented() const { return presenter_ != nullptr; }
    int shownCount() const { return shown_; }
    int refreshCount() const { return refreshes_; }

    ~AdInterstitial();
    AdInterstitial(const AdInterstitial&) = delete;
    AdInterstitial& operator=(const AdInterstitial&) = delete;

private:
    friend class AdInterstitialManager;
    AdInterstitial(std::string key, bool manualRefresh, bool video);
    void takeOffScreen();

    std::string key_;
    bool manualRefresh_ = false;
    bool video_ = false;
    AdInterstitialDelegate* delegate_ = nullptr;
    AdPresenter* presenter_ = nullptr; // while presented
    int shown_ = 0;
    int refreshes_ = 0;
};

// The service's full-screen advert manager: one advert per application key
// and kind (plain or video), made on first request and kept until removed.
class AdInterstitialManager {
public:
    // What the game asked the manager for, oldest first.
    struct Request {
        std::string call; // "interstitial", "remove", "log level"
        std::string applicationKey;
        bool manualRefresh = false;
        bool video = false;
        int logLevel = 0;
    };

    // Made on first use; a reset of the process state forgets it with its
    // adverts.
    static AdInterstitialManager& shared();

    // Null, with a log line, when the key is not 32 hexadecimal digits. The
    // manager owns the advert: the pointer is good until it is removed.
    AdInterstitial* interstitial(const std::string& key, bool manualRefresh, bool video = false);
    // Takes the advert off the screen first when it shows. Unknown keys are
    // ignored.
    void removeInterstitial(const std::string& key, bool video = false);
    // The service's log centre: level flags, recorded in order.
    void setLogLevel(int flags);

    const std::vector<Request>& requests() const { return requests_; }
    int liveCount() const { return static_cast<int>(adverts_.size()); }

private:
    AdInterstitialManager() = default;

    std::map<std::pair<std::string, bool>, std::unique_ptr<AdInterstitial>> adverts_;
    std::vector<Request> requests_;
};

} // namespace host
