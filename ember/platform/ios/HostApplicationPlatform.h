#pragma once

#include "ember/platform/ios/ApplicationPlatform.h"

namespace ember {

// The application's platform services on the host: the display link through
// the shared director caller, languages from the key-value defaults, a phone,
// and URLs through the host's recorded opener, logged without credentials.
class HostApplicationPlatform final : public ApplicationPlatform {
public:
    void startMainLoop() override;
    void setAnimationInterval(double seconds) override;
    std::string firstPreferredLanguage() const override;
    int interfaceIdiom() const override;
    bool openURL(const std::string& url) override;
};

} // namespace ember
