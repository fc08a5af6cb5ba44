#pragma once

#include "ember/platform/ios/ApplicationProtocol.h"

#include <string>

namespace ember {

class ApplicationPlatform;

// The one application object of the process (the game derives from it and
// makes it a static, so it exists before the entry point runs).
class Application : public ApplicationProtocol {
public:
    // Records this object as the shared application.
    Application();
    // Clears the shared application.
    ~Application() override;

    // The shared application; null before it is made and after it is gone.
    static Application* getInstance();

    // The platform services the application forwards to. Not owned; null (the
    // default) makes the display-link calls do nothing, the language English,
    // the device a phone, and openURL false.
    static void setPlatform(ApplicationPlatform* platform);
    static ApplicationPlatform* getPlatform();

    // Runs the game's launch code, then starts the display link when it
    // succeeded. Answers 0, or 1 when the launch code failed.
    int run();

    void setAnimationInterval(double seconds) override;
    LanguageType getCurrentLanguage() override;
    // Points at a process-wide buffer that the next call overwrites. A code
    // longer than three letters gives an empty text.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    bool openURL(const std::string& url) override;
    // Width and height of the platform view after a rotation, in pixels.
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

    // The language part of a locale identifier: "zh-Hans-CN" gives "zh".
    static std::string languageCodeOf(const std::string& localeIdentifier);
    // ENGLISH for any code without a language of its own.
    static LanguageType languageTypeOf(const std::string& languageCode);
};

} // namespace ember
