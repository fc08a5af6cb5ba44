#include "ember/platform/ios/HostApplicationPlatform.h"

#include "ember/platform/ios/EMDirectorCaller.h"
#include "host/app/Locale.h"
#include "host/app/UrlOpener.h"

#include <cstdio>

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
    if (!host::UrlOpener::open(url)) return false;
    // As it was asked for, less any user name and password. An opened URL
    // has no control characters to escape.
    std::fprintf(stderr, "[open-url] %s\n", host::UrlOpener::withoutCredentials(url).c_str());
    return true;
}

} // namespace ember
