#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

class AdBannerView;

// What the banner tells its owner; every callback does nothing unless
// overridden.
class AdBannerDelegate {
public:
    virtual ~AdBannerDelegate() = default;
    virtual void bannerDidInitialise(AdBannerView*) {}
    virtual void bannerDidStartRequest(AdBannerView*) {}
    virtual void bannerDidReceiveAd(AdBannerView*) {}
    virtual void bannerDidFailToReceiveAd(AdBannerView*, const std::string&) {}
    virtual void bannerWasClicked(AdBannerView*) {}
    virtual void bannerWasRemoved(AdBannerView*) {}
};

// A rectangle in view points, origin top-left.
struct AdRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// What the game asked for when it made a banner.
struct AdBannerRequest {
    std::string applicationKey;
    int adType = 0;
    int positionType = 0;
    bool manualRefresh = false;
};

// The advertising service's banner: a view made for the application key
// with an ad type, a position type and a refresh mode. The stand-in fetches
// nothing and draws nothing: its frame is what the owner sets (the game
// leaves it empty), so it never covers the game or takes a touch. The parent
// view is recorded, never dereferenced. Main thread only.
class AdBannerView {
public:
    // Null, with a log line, when the key is not 32 hexadecimal digits or a
    // type is not positive. Every call is recorded, refused or not.
    static std::unique_ptr<AdBannerView> create(const std::string& applicationKey, int adType,
                                                AdBannerDelegate* delegate, int positionType,
                                                bool manualRefresh);
    ~AdBannerView();

    const AdBannerRequest& request() const { return request_; }

    void setDelegate(AdBannerDelegate* delegate) { delegate_ = delegate; }
    AdBannerDelegate* delegate() const { return delegate_; }

    void setFrame(const AdRect& frame) { frame_ = frame; }
    const AdRect& frame() const { return frame_; }
    // Moves the frame so that its centre is (x, y); the size stays.
    void setCenter(float x, float y);
    // The frame's size at the origin.
    AdRect bounds() const { return AdRect{0.0f, 0.0f, frame_.width, frame_.height}; }

    void addToSuperview(const void* parent);
    void removeFromSuperview() { superview_ = nullptr; }
    const void* superview() const { return superview_; }

    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isHidden() const { return hidden_; }
    void refreshAd();
    int refreshCount() const { return refreshes_; }

    // Banners alive now, and every banner request so far, oldest first.
    static int liveCount();
    static const std::vector<AdBannerRequest>& requests();

    AdBannerView(const AdBannerView&) = delete;
    AdBannerView& operator=(const AdBannerView&) = delete;

private:
    explicit AdBannerView(AdBannerRequest request, AdBannerDelegate* delegate);

    AdBannerRequest request_;
    AdBannerDelegate* delegate_ = nullptr;
    AdRect frame_;
    const void* superview_ = nullptr;
    bool hidden_ = false;
    int refreshes_ = 0;
};

} // namespace host
