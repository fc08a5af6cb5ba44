#pragma once

#include "host/ads/AdInterstitial.h"

namespace ember {
class EventListenerTouchOneByOne;
class Node;
} // namespace ember

// Where a full-screen advert shows: a dark screen with a framed notice,
// drawn as the director's notification node, so it stays over every scene
// (and every room change) until the player taps it. While it shows it takes
// every touch before anything in the game sees one.
class AdPlaceholder : public host::AdPresenter {
public:
    // Ahead of every listener of the game (fixed priorities run first, the
    // lowest first).
    static constexpr int kTouchPriority = -1000000;

    AdPlaceholder() = default;
    ~AdPlaceholder() override;
    AdPlaceholder(const AdPlaceholder&) = delete;
    AdPlaceholder& operator=(const AdPlaceholder&) = delete;

    void presentAdvert(host::AdInterstitial* advert) override;
    void dismissAdvert(host::AdInterstitial* advert) override;

    bool isShowing() const { return advert_ != nullptr; }
    // The drawn overlay (null until the first advert).
    ember::Node* overlay() const { return overlay_; }

private:
    bool build();
    // The director's reset drops its listeners and scenes: let go of ours,
    // and take the overlay off without putting back what it covered.
    void teardown();

    host::AdInterstitial* advert_ = nullptr;                // the advert on screen
    ember::Node* overlay_ = nullptr;                        // retained
    ember::Node* previousNotification_ = nullptr;           // retained while replaced
    ember::EventListenerTouchOneByOne* listener_ = nullptr; // retained while registered
    bool teardownRegistered_ = false;
};
