#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Keys and texts in the order they were given.
using ShareFields = std::vector<std::pair<std::string, std::string>>;

// The social sharing service: the application registers with its key,
// configures each target platform, and opens a share menu with the content.
// The stand-in posts nothing anywhere: it validates and records what it is
// given, logs a line (never a secret), and answers the menu on the main run
// loop, after the call that opened it has returned. Main thread only.
class ShareService {
public:
    // Answer states.
    static constexpr int kSuccess = 1;
    static constexpr int kFailure = 2;
    static constexpr int kCancelled = 3;

    // Target platforms.
    static constexpr int kEmail = 18;
    static constexpr int kSms = 19;
    static constexpr int kCopy = 21;
    static constexpr int kChatSession = 22;
    static constexpr int kChatTimeline = 23;
    static constexpr int kQQ = 24;

    using ResultHandler = std::function<void(int state, int platformType, const ShareFields& information,
                                             const std::string& error)>;

    struct MenuRequest {
        ShareFields content;
        float anchorX = 0.0f;
        float anchorY = 0.0f;
        int arrowDirection = 0;
        std::vector<int> platforms; // those configured when the menu opened
    };

    // Made on first use; a reset of the process state forgets it.
    static ShareService& shared();

    // The application key is 12 hexadecimal digits; anything else is refused.
    bool registerApp(const std::string& appKey, bool useServerSettings);
    // A known platform type, and exactly "app_id", "app_secret" and
    // "redirect_uri" in that order, none empty, the last an https address.
    // Replaces the platform's earlier configuration; a refused one removes it.
    bool setPlatformConfig(int platformType, const ShareFields& config);
    // Needs the registration and at least one platform. The content holds
    // exactly "title", "content", "url", "image" and "type": url an https
    // address, image the absolute path of an existing file, type a decimal
    // number. On success the handler is called once, later, on the main run
    // loop, with the answer set by setAnswer; false (and no call) otherwise.
    bool showShareMenu(const ShareFields& content, float anchorX, float anchorY, int arrowDirection,
                       ResultHandler handler);

    // What the next menus answer: success on platform "copy" until changed.
    void setAnswer(int state, int platformType);

    bool isRegistered() const { return registered_; }
    const std::string& appKey() const { return appKey_; }
    bool usesServerSettings() const { return useServerSettings_; }
    const std::map<int, ShareFields>& platformConfigs() const { return platforms_; }
    // Every menu that opened, oldest first.
    const std::vector<MenuRequest>& menuRequests() const { return menus_; }
    int registrationCount() const { return registrations_; }

private:
    ShareService() = default;

    bool registered_ = false;
    std::string appKey_;
    bool useServerSettings_ = false;
    int registrations_ = 0;
    std::map<int, ShareFields> platforms_;
    std::vector<MenuRequest> menus_;
    int answerState_ = kSuccess;
    int answerPlatform_ = kCopy;
};

} // namespace host
