#include "ember/platform/ios/HostApplicationPlatform.h"

#include "ember/platform/ios/EMDirectorCaller.h"
#include "host/app/Locale.h"
#include "host/app/UrlOpener.h"

namespace ember {

void HostApplicationPlatform::startMainLoop() {
    if (EMDirectorCaller* caller = EMDirectorCaller::sharedDirectorCaller()) caller->startMainLoop();
}

void HostApplicationPlatform::setAnimationInterval(double seconds) {
    if (EMDirectorCaller* caller = EMDirectorCaller::sharedDirectorCaller())
        caller->setAnimationInterval(seconds);
}

std::string HostApplicationPlatform::firstPreferredLanguage() const {
    return host::Locale::firstPreferredLanguage();
}

int HostApplicationPlatform::interfaceIdiom() const {
    return 0;
}

bool HostApplicationPlatform::openURL(const std::string& url) {
    return host::UrlOpener::open(url);
}

} // namespace ember
