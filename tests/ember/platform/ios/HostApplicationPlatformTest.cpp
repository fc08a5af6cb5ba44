#include "ember/platform/ios/HostApplicationPlatform.h"

#include "host/app/ProcessState.h"
#include "host/app/UrlOpener.h"

#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

// The URL opened is the one given, and the log line shows it as it was
// spelled, less the user name and password of its authority; a URL that
// cannot be opened (control characters among them) logs nothing.
TEST(HostApplicationPlatformTest, OpenedUrlsAreLoggedAsSpelledWithoutCredentials) {
    struct Case {
        std::string url;
        bool opened;
        std::string shown; // on the log line
    };
    const Case cases[] = {
        {"https://user:secret@example.org/rate?id=1", true, "https://example.org/rate?id=1"},
        {"https://user:pw@host/a/../b?q=1#f", true, "https://host/a/../b?q=1#f"},
        {"https://user@host/", true, "https://host/"},
        {"https://@host/", true, "https://host/"},
        {"https://a@b:pw@host/", true, "https://host/"},
        {"https://user:pw@[::1]:8443/p", true, "https://[::1]:8443/p"},
        {"HTTPS://User:PW@Example.org/", true, "HTTPS://Example.org/"},
        {"ftp://user:pw@host/file", true, "ftp://host/file"},
        {"itms-apps://user:pw@itunes.example/app/id1", true, "itms-apps://itunes.example/app/id1"},
        {"itms-apps://itunes.example/app/id1", true, "itms-apps://itunes.example/app/id1"},
        // A browser reads an authority here whatever slashes follow.
        {"https:user:pw@host/", true, "https:host/"},
        {"HTTP:user:pw@host/", true, "HTTP:host/"},
        {"wss:/user:pw@host/", true, "wss:/host/"},
        {"https:\\\\user:pw@host\\a@b", true, "https:\\\\host\\a@b"},
        // An '@' after the authority is not a user's.
        {"https://host/a@b?to=c@d#e@f", true, "https://host/a@b?to=c@d#e@f"},
        {"https://host?to=c@d", true, "https://host?to=c@d"},
        {"https://[::1]/a@b", true, "https://[::1]/a@b"},
        // No authority: nothing is a user name.
        {"mailto:someone@example.com", true, "mailto:someone@example.com"},
        {"tel:+15550100", true, "tel:+15550100"},
        {"data:text/plain,hello@world", true, "data:text/plain,hello@world"},
        {"foo:/user:pw@host", true, "foo:/user:pw@host"},
        {"foo:\\\\user:pw@host/", true, "foo:\\\\user:pw@host/"},
        {"https://user:secret@example.org/a b", false, ""},
        {"https://host/\x1b[2J", false, ""},
        {"https://host/\n[open-url] https://elsewhere/", false, ""},
        {"https://host/\x7f", false, ""},
    };
    host::ProcessState::resetAll();
    HostApplicationPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ::testing::internal::CaptureStderr();
        const bool opened = platform.openURL(c.url);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.opened ? "[open-url] " + c.shown + "\n" : "");
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(!host::UrlOpener::opened().empty() && host::UrlOpener::opened().back() == c.url, c.opened);
    }
    host::ProcessState::resetAll();
}

} // namespace
} // namespace ember
