#pragma once

#include <string>

namespace ember {

// What the application needs of the phone: the display link that drives the
// director, the preferred languages, the device kind and the URL opener. The
// platform layer implements it and registers it with Application.
class ApplicationPlatform {
public:
    virtual ~ApplicationPlatform() = default;

    // Starts (or restarts) the display link at the current interval.
    virtual void startMainLoop() = 0;
    // Remakes the display link so it fires every (int)(seconds * 60) refreshes.
    virtual void setAnimationInterval(double seconds) = 0;
    // The first entry of the user's preferred languages as a locale
    // identifier ("zh-Hans-CN", "en_GB", "sv"); empty when there is none.
    virtual std::string firstPreferredLanguage() const = 0;
    // 0 phone, 1 pad; negative when the device cannot tell.
    virtual int interfaceIdiom() const = 0;
    // Answers whether the URL was opened; invalid text gives false.
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace ember
