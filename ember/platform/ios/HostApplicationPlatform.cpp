#include "ember/platform/ios/HostApplicationPlatform.h"

#include "ember/platform/ios/EMDirectorCaller.h"
#include "host/app/Locale.h"
#include "host/app/UrlOpener.h"
#include "host/net/HttpConnection.h"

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
    // Read as the HTTP log reads URLs, so no user name or password shows.
    std::fprintf(stderr, "[open-url] %s\n", host::urlForLog(url).c_str());
    return true;
}

} // namespace ember
