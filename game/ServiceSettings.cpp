/*
 * Reads the service identifiers from the engine's configuration each time serviceSettings is
 * called. Each key has its own default, which is used when the configuration is absent, the key is
 * missing or the value is not a string. The store addresses are built from the configured host and
 * a fixed path.
 */
#include "game/ServiceSettings.h"

#include "ember/foundation/base/Value.h"
#include "ember/foundation/config/Configuration.h"

namespace {

const char* const kStorePath = "/cn/app/id5820376114";

std::string setting(const char* key, const char* defaultValue) {
    ember::Configuration* configuration = ember::Configuration::getInstance();
    if (!configuration) return defaultValue;
    const ember::Value value = configuration->getValue(key, ember::Value(defaultValue));
    // A value of another type falls back to the default. A number stored under the key, for
    // example, is ignored rather than converted.
    return value.getType() == ember::Value::Type::STRING ? value.asString() : std::string(defaultValue);
}

} // namespace

ServiceSettings serviceSettings() {
    ServiceSettings settings;
    settings.adKey = setting("game.ads.application_key", "2f9c4e6a81b35d07c4e2a9f6b1d83e50");
    settings.shareKey = setting("game.share.application_key", "5a1c9e3b7d20");
    settings.chatAppId = setting("game.share.chat_app_id", "wx3f8a2c6e9b1d4f70");
    settings.chatAppSecret = setting("game.share.chat_app_secret", "");
    settings.qqAppId = setting("game.share.qq_app_id", "1100000000");
    settings.qqAppKey = setting("game.share.qq_app_key", "");
    settings.shareRedirectUri = setting("game.share.redirect_uri", "https://share.example.com");
    settings.storeHost = setting("game.store.host", "store.example.com");
    return settings;
}

std::string storePageUrl(const ServiceSettings& settings) {
    // The result is the scheme, then the host, then the fixed path, with no check that the host is
    // well formed.
    return "https://" + settings.storeHost + kStorePath;
}

std::string storeRatingUrl(const ServiceSettings& settings) {
    // The rating address is the store page address with a query appended.
    return storePageUrl(settings) + "?mt=8";
}
