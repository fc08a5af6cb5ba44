#pragma once

#include <string>

// The identifiers the game hands to the advertising, sharing and store
// services. Each is a setting of the engine's configuration, read when it is
// needed, so whoever deploys the game sets them before launch; the defaults
// only have the right shape. The two secrets have no default: a platform
// without its secret is not offered for sharing.
struct ServiceSettings {
    std::string adKey;            // "game.ads.application_key": 32 hex digits
    std::string shareKey;         // "game.share.application_key": 12 hex digits
    std::string chatAppId;        // "game.share.chat_app_id": "wx" and 16 hex digits
    std::string chatAppSecret;    // "game.share.chat_app_secret": 32 hex digits
    std::string qqAppId;          // "game.share.qq_app_id": 10 decimal digits
    std::string qqAppKey;         // "game.share.qq_app_key": 16 letters and digits
    std::string shareRedirectUri; // "game.share.redirect_uri": the sharing service's address
    std::string storeHost;        // "game.store.host": the store's web host
};

ServiceSettings serviceSettings();

// The store's page of the game, and its rating page.
std::string storePageUrl(const ServiceSettings& settings);
std::string storeRatingUrl(const ServiceSettings& settings);
