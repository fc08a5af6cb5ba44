/*
 * Joins the shared application object to the platform services. The constructor records the object
 * as the shared instance and gives the display-link director a function that passes interval
 * changes on to it. Each query goes to the registered ApplicationPlatform, or falls back to a
 * default when none is set. The language is found by taking the first preferred locale, cutting it
 * to its language part and matching that against a fixed table.
 */
#include "ember/platform/ios/Application.h"

#include "ember/platform/ios/ApplicationPlatform.h"
#include "ember/platform/ios/Device.h"
#include "ember/graphics/director/Director.h"

#include <cstring>

namespace ember {

namespace {
// Set by the constructor and cleared by the destructor; read by the interval hook below.
Application* sharedApplication = nullptr;
ApplicationPlatform* platformServices = nullptr;
// Up to three letters ("fil", "yue") and the terminator;
// getCurrentLanguageCode hands it out.
char languageCodeBuffer[4] = {0, 0, 0, 0};

struct LanguageEntry {
    const char* code;
    Application::LanguageType type;
};

// Compared in this order; the first match wins.
const LanguageEntry languageTable[] = {
    {"zh", Application::LanguageType::CHINESE},   {"en", Application::LanguageType::ENGLISH},
    {"fr", Application::LanguageType::FRENCH},    {"it", Application::LanguageType::ITALIAN},
    {"de", Application::LanguageType::GERMAN},    {"es", Application::LanguageType::SPANISH},
    {"nl", Application::LanguageType::DUTCH},     {"ru", Application::LanguageType::RUSSIAN},
    {"ko", Application::LanguageType::KOREAN},    {"ja", Application::LanguageType::JAPANESE},
    {"hu", Application::LanguageType::HUNGARIAN}, {"pt", Application::LanguageType::PORTUGUESE},
    {"ar", Application::LanguageType::ARABIC},    {"nb", Application::LanguageType::NORWEGIAN},
    {"pl", Application::LanguageType::POLISH},    {"tr", Application::LanguageType::TURKISH},
    {"uk", Application::LanguageType::UKRAINIAN}, {"ro", Application::LanguageType::ROMANIAN},
    {"bg", Application::LanguageType::BULGARIAN},
};

// Empty when no platform is registered; "en_GB" from the platform gives "en".
std::string currentLanguageCode() {
    if (!platformServices) return std::string();
    return Application::languageCodeOf(platformServices->firstPreferredLanguage());
}

// Goes through the shared object, so intervals that arrive while no application exists are
// dropped.
void applyAnimationInterval(double seconds) {
    if (sharedApplication) sharedApplication->setAnimationInterval(seconds);
}
} // namespace

Application::Application() {
    sharedApplication = this;
    DisplayLinkDirector::setDisplayLinkInterval(&applyAnimationInterval);
    Device::installServices();
}

Application::~Application() {
    // The director's hook is cleared only when this object is the one recorded.
    if (sharedApplication == this) DisplayLinkDirector::setDisplayLinkInterval(nullptr);
    sharedApplication = nullptr;
}

Application* Application::getInstance() {
    return sharedApplication;
}

void Application::setPlatform(ApplicationPlatform* platform) {
    platformServices = platform;
}

ApplicationPlatform* Application::getPlatform() {
    return platformServices;
}

int Application::run() {
    // At every run too: a reset of the process state (a restart simulated in
    // one process) takes them away while the application object lives on.
    Device::installServices();
    // A failed launch returns before the main loop is ever started.
    if (!applicationDidFinishLaunching()) return 1;
    if (platformServices) platformServices->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double seconds) {
    if (platformServices) platformServices->setAnimationInterval(seconds);
}

Application::LanguageType Application::getCurrentLanguage() {
    return languageTypeOf(currentLanguageCode());
}

const char* Application::getCurrentLanguageCode() {
    std::string code = currentLanguageCode();
    // A longer code does not fit; an empty text beats leaving the previous
    // call's language in the buffer.
    if (code.size() >= sizeof(languageCodeBuffer)) code.clear();
    // Zeroing first keeps the terminator: a code has at most three bytes here, so "fil" fills
    // bytes 0 to 2 and byte 3 stays zero.
    std::memset(languageCodeBuffer, 0, sizeof(languageCodeBuffer));
    std::memcpy(languageCodeBuffer, code.data(), code.size());
    return languageCodeBuffer;
}

Application::Platform Application::getTargetPlatform() {
    // Only an idiom of exactly 1 means a pad; 0, negative or unknown values give iPhone.
    if (platformServices && platformServices->interfaceIdiom() == 1) return Platform::PLATFORM_IPAD;
    return Platform::PLATFORM_IPHONE;
}

bool Application::openURL(const std::string& url) {
    return platformServices ? platformServices->openURL(url) : false;
}

void Application::applicationScreenSizeChanged(int, int) {}

std::string Application::languageCodeOf(const std::string& localeIdentifier) {
    // With no separator, find_first_of gives npos and the whole text is kept: "sv" stays "sv" and
    // "" stays "".
    return localeIdentifier.substr(0, localeIdentifier.find_first_of("-_.@"));
}

Application::LanguageType Application::languageTypeOf(const std::string& languageCode) {
    for (const LanguageEntry& entry : languageTable) {
        if (languageCode == entry.code) return entry.type;
    }
    // Unmatched codes, including the empty one, fall back here.
    return LanguageType::ENGLISH;
}

} // namespace ember
