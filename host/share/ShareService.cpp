/*
 * Validates and records share requests without sending anything anywhere. registerApp stores a
 * 12-hex-digit key, and setPlatformConfig keeps one field list per known platform type in an
 * ordered map. showShareMenu checks the content against both and records a MenuRequest. The answer
 * is the state and platform last given to setAnswer. It is captured when the menu opens and
 * delivered by a task posted to the main run loop, so the handler runs only after showShareMenu
 * has returned. Calls must come in order: registerApp, then at least one accepted
 * setPlatformConfig, then showShareMenu.
 */
#include "host/share/ShareService.h"

#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/app/ServiceLog.h"
#include "host/files/Bundle.h"

namespace host {

namespace {

bool isHexText(const std::string& text, size_t length) {
    // The length is checked before any character, so an 11- or 13-character key fails at once;
    // both letter cases are accepted.
    if (text.size() != length) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// An https address with a host, in printable ASCII without spaces.
bool isHttpsAddress(const std::string& text) {
    const std::string scheme = "https://";
    if (text.compare(0, scheme.size(), scheme) != 0 || text.size() == scheme.size()) return false;
    if (text[scheme.size()] == '/') return false;
    // The scheme is scanned too; a space, a control byte or any byte of 0x7F or above, and so any
    // UTF-8 letter, rejects the address.
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

bool isDecimal(const std::string& text) {
    // At most nine digits, so any accepted number stays below 2^31.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The keys, exactly and in order.
bool hasKeys(const ShareFields& fields, std::initializer_list<const char*> keys) {
    // Order counts: the same keys in another order, a missing key or an extra one all fail.
    if (fields.size() != keys.size()) return false;
    size_t i = 0;
    for (const char* key : keys) {
        if (fields[i++].first != key) return false;
    }
    return true;
}

const std::string& field(const ShareFields& fields, const std::string& key) {
    static const std::string none;
    for (const auto& [name, value] : fields) {
        if (name == key) return value;
    }
    // A missing key answers a static empty string, which stays valid after the call, so callers
    // can test .empty() on it.
    return none;
}

const char* platformName(int type) {
    switch (type) {
    case ShareService::kEmail:
        return "e-mail";
    case ShareService::kSms:
        return "SMS";
    case ShareService::kCopy:
        return "copy";
    case ShareService::kChatSession:
        return "chat";
    case ShareService::kChatTimeline:
        return "timeline";
    case ShareService::kQQ:
        return "QQ";
    default:
        return nullptr;
    }
}

// A reference to one function-local slot, so shared() and the reset callback read and clear the
// same pointer.
ShareService*& sharedService() {
    static ShareService* service = nullptr;
    return service;
}

} // namespace

ShareService& ShareService::shared() {
    ShareService*& service = sharedService();
    if (!service) {
        service = new ShareService();
        // The callback is added once per creation. After a reset, the next shared() builds a
        // fresh, unregistered instance whose answer is success on copy.
        ProcessState::add("host.ShareService", [] {
            delete sharedService();
            sharedService() = nullptr;
        });
    }
    return *service;
}

bool ShareService::registerApp(const std::string& appKey, bool useServerSettings) {
    if (!isHexText(appKey, 12)) {
        serviceDetail("[share] registration refused: the key is not 12 hexadecimal digits\n");
        return false;
    }
    registered_ = true;
    appKey_ = appKey;
    useServerSettings_ = useServerSettings;
    ++registrations_;
    serviceDetail("[share] registered, server settings %s\n", useServerSettings ? "on" : "off");
    return true;
}

bool ShareService::setPlatformConfig(int platformType, const ShareFields& config) {
    const char* name = platformName(platformType);
    // hasKeys guarantees exactly these three entries, so the field lookups below find real values.
    bool valid = name && hasKeys(config, {"app_id", "app_secret", "redirect_uri"}) &&
                 isHttpsAddress(field(config, "redirect_uri"));
    for (const auto& entry : config)
        valid = valid && !entry.second.empty();
    if (!valid) {
        // A refused configuration also drops any earlier accepted one for that type, so no stale
        // settings remain.
        platforms_.erase(platformType);
        serviceDetail("[share] platform %d refused: it needs app_id, app_secret and an https redirect_uri\n",
                      platformType);
        return false;
    }
    platforms_[platformType] = config;
    // The secret stays out of the log.
    serviceDetail("[share] platform %d (%s) configured, app id %s\n", platformType, name,
                  field(config, "app_id").c_str());
    return true;
}

bool ShareService::showShareMenu(const ShareFields& content, float anchorX, float anchorY, int arrowDirection,
                                 ResultHandler handler) {
    const char* problem = nullptr;
    // Only the first failing check is reported, in this order.
    if (!registered_) {
        problem = "the application is not registered";
    } else if (platforms_.empty()) {
        problem = "no platform is configured";
    } else if (!hasKeys(content, {"title", "content", "url", "image", "type"})) {
        problem = "the content needs title, content, url, image and type";
    } else if (!isHttpsAddress(field(content, "url"))) {
        problem = "the url is not an https address";
    } else if (field(content, "image").empty() || field(content, "image")[0] != '/' ||
               !pathExists(field(content, "image"))) {
        problem = "the image is not an existing file";
    } else if (!isDecimal(field(content, "type"))) {
        problem = "the type is not a number";
    } else if (!handler) {
        problem = "nobody hears the answer";
    }
    if (problem) {
        serviceDetail("[share] menu refused: %s\n", problem);
        return false;
    }
    MenuRequest request{content, anchorX, anchorY, arrowDirection, {}};
    // std::map iterates keys in ascending order, so platforms lists the configured types sorted,
    // not in configuration order.
    for (const auto& entry : platforms_)
        request.platforms.push_back(entry.first);
    menus_.push_back(request);
    serviceDetail("[share] menu for %zu platforms: \"%s\" %s; answering %d\n", request.platforms.size(),
                  field(content, "title").c_str(), field(content, "url").c_str(), answerState_);
    // Copied now, so a setAnswer made before the posted task runs does not change this menu's
    // answer.
    const int state = answerState_;
    const int platform = answerPlatform_;
    RunLoop::main().post([handler, state, platform] {
        handler(state, platform, ShareFields(),
                state == kFailure ? std::string("share failed") : std::string());
    });
    return true;
}

void ShareService::setAnswer(int state, int platformType) {
    answerState_ = state;
    answerPlatform_ = platformType;
}

} // namespace host
