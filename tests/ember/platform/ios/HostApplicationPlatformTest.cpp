#include "ember/platform/ios/HostApplicationPlatform.h"

#include "host/app/ProcessState.h"
#include "host/app/UrlOpener.h"

#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

// The URL opened is the one given; the log line shows no user name or password.
TEST(HostApplicationPlatformTest, OpenedUrlsAreLoggedWithoutCredentials) {
    struct Case {
        std::string url;
        bool opened;
        std::string logged;
    };
    const Case cases[] = {
        {"https://user:secret@example.org/rate?id=1", true, "[open-url] https://example.org/rate?id=1\n"},
        {"itms-apps://itunes.example/app/id1", true, "[open-url] itms-apps://itunes.example/app/id1\n"},
        {"https://user:secret@example.org/a b", false, ""},
    };
    host::ProcessState::resetAll();
    HostApplicationPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ::testing::internal::CaptureStderr();
        const bool opened = platform.openURL(c.url);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(!host::UrlOpener::opened().empty() && host::UrlOpener::opened().back() == c.url, c.opened);
    }
    host::ProcessState::resetAll();
}

} // namespace
} // namespace ember
