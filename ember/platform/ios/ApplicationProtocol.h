#pragma once

#include <string>

namespace ember {

// The game's side of the application life cycle. The platform calls these on
// the main thread.
class ApplicationProtocol {
public:
    enum class LanguageType : int {
        ENGLISH = 0,
        CHINESE = 1,
        FRENCH = 2,
        ITALIAN = 3,
        GERMAN = 4,
        SPANISH = 5,
        DUTCH = 6,
        RUSSIAN = 7,
        KOREAN = 8,
        JAPANESE = 9,
        HUNGARIAN = 10,
        PORTUGUESE = 11,
        ARABIC = 12,
        NORWEGIAN = 13,
        POLISH = 14,
        TURKISH = 15,
        UKRAINIAN = 16,
        ROMANIAN = 17,
        BULGARIAN = 18,
    };

    enum class Platform : int {
        PLATFORM_IPHONE = 4,
        PLATFORM_IPAD = 5,
    };

    // Runs at process exit: tears down the script-engine holder and then the
    // autorelease pools, releasing whatever they still hold.
    virtual ~ApplicationProtocol();

    // The game's launch code; false means no frame is ever drawn.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Wanted time between frames, in seconds.
    virtual void setAnimationInterval(double seconds) = 0;
    // Lets the game store its GL context attributes before the surface is
    // made; does nothing by default.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    // Language code of the current language ("zh", "en").
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    // UTF-8 URL text; answers whether the platform opened it.
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace ember
