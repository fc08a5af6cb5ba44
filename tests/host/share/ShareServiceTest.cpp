/*
 * Tests the process-wide ShareService: an app registers with a key, each platform is configured
 * with three settings, and showShareMenu checks the content, records the request and answers its
 * handler later on the main RunLoop. Because the service is shared, the fixture resets all process
 * state before and after each test, so registrations, configurations and recorded menus do not
 * carry over between tests.
 */
#include "host/share/ShareService.h"

#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/app/ServiceLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// An https URL with a host, the form every accepted redirect in these tests has.
const std::string kRedirect = "https://share.example.com";

class ShareServiceTest : public ::testing::Test {
protected:
    // The icon file is written for real because a share whose image names a missing file is
    // refused.
    void SetUp() override {
        ProcessState::resetAll();
        icon_ = folder_ / "Icon-120.png";
        ASSERT_TRUE(testing::writeFixture(icon_, "png"));
    }
    void TearDown() override { ProcessState::resetAll(); }

    static ShareService& service() { return ShareService::shared(); }

    // Only the copy platform is configured, which is why the menu request is recorded with kCopy
    // as its sole platform and the default answer names kCopy.
    void configure() {
        ASSERT_TRUE(service().registerApp("5a1c9e3b7d20", false));
        ASSERT_TRUE(service().setPlatformConfig(
            ShareService::kCopy, {{"app_id", "copy"}, {"app_secret", "copy"}, {"redirect_uri", kRedirect}}));
    }

    // type is the last field on purpose: the refusal test drops it with pop_back.
    ShareFields content() const {
        return {{"title", "Morvane 史上最难最神秘的密室逃生游戏"},
                {"content", "我正在玩'Morvane'一起来玩吧！"},
                {"url", "https://store.example.com/cn/app/id5820376114"},
                {"image", icon_},
                {"type", "2"}};
    }

    testing::TempFolder folder_;
    std::string icon_;
};

// The key must be exactly twelve hex digits in either case; eleven, thirteen, a non-hex character
// and the empty key are refused, and only the accepted attempt is counted.
TEST_F(ShareServiceTest, RegistersOnlyWithATwelveDigitHexKey) {
    for (const char* key : {"5a1c9e3b7d2", "5a1c9e3b7d200", "5a1c9e3b7d2z", ""}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(service().registerApp(key, false));
    }
    EXPECT_FALSE(service().isRegistered());
    EXPECT_TRUE(service().registerApp("5A1C9E3B7D20", false));
    EXPECT_TRUE(service().isRegistered());
    EXPECT_FALSE(service().usesServerSettings());
    EXPECT_EQ(service().registrationCount(), 1);
}

// The settings must come as app_id, app_secret and redirect_uri in that order, none of them empty,
// and the redirect must be https with a host. Platform number 20 is refused, so only the kSms case
// is stored.
TEST_F(ShareServiceTest, APlatformNeedsItsThreeSettingsInOrder) {
    struct Case {
        int type;
        ShareFields config;
        bool accepted;
    };
    const Case cases[] = {
        {ShareService::kSms, {{"app_id", "sms"}, {"app_secret", "sms"}, {"redirect_uri", kRedirect}}, true},
        {ShareService::kQQ,
         {{"app_id", "1100000000"}, {"app_secret", ""}, {"redirect_uri", kRedirect}},
         false},
        {ShareService::kEmail,
         {{"app_secret", "email"}, {"app_id", "email"}, {"redirect_uri", kRedirect}},
         false},
        {ShareService::kCopy, {{"app_id", "copy"}, {"app_secret", "copy"}}, false},
        {ShareService::kCopy,
         {{"app_id", "copy"}, {"app_secret", "copy"}, {"redirect_uri", "http://x.org"}},
         false},
        {ShareService::kCopy,
         {{"app_id", "copy"}, {"app_secret", "copy"}, {"redirect_uri", "https://"}},
         false},
        {20, {{"app_id", "x"}, {"app_secret", "x"}, {"redirect_uri", kRedirect}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(service().setPlatformConfig(c.type, c.config), c.accepted);
    }
    ASSERT_EQ(service().platformConfigs().size(), 1u);
    EXPECT_EQ(service().platformConfigs().begin()->first, ShareService::kSms);
    // A refused configuration leaves the platform unconfigured.
    EXPECT_FALSE(service().setPlatformConfig(ShareService::kSms, {}));
    EXPECT_TRUE(service().platformConfigs().empty());
}

// Turning on service details logs the configuration to stderr; the app id must appear there but
// the secret must not. Details are turned off again before the checks, so a failed check does not
// leave them on.
TEST_F(ShareServiceTest, SecretsStayOutOfTheLog) {
    const std::string secret = "0fabf4db4fc9e28984e52b5d08b5f9df";
    setServiceDetailsShown(true);
    ::testing::internal::CaptureStderr();
    service().setPlatformConfig(
        ShareService::kChatSession,
        {{"app_id", "wx4dd8e1c024da7f12"}, {"app_secret", secret}, {"redirect_uri", kRedirect}});
    const std::string log = ::testing::internal::GetCapturedStderr();
    setServiceDetailsShown(false);
    EXPECT_NE(log.find("wx4dd8e1c024da7f12"), std::string::npos) << log;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

// The handler records state then platform, two entries per answer. The first answer is kSuccess on
// kCopy; setAnswer changes only the answers that follow it.
TEST_F(ShareServiceTest, TheMenuAnswersLaterOnTheMainRunLoop) {
    configure();
    std::vector<int> answers;
    auto handler = [&answers](int state, int platform, const ShareFields&, const std::string&) {
        answers.push_back(state);
        answers.push_back(platform);
    };
    ASSERT_TRUE(service().showShareMenu(content(), 100, 100, 4, handler));
    EXPECT_TRUE(answers.empty()) << "never inside the call that opened the menu";
    RunLoop::main().runOnce();
    EXPECT_EQ(answers, (std::vector<int>{ShareService::kSuccess, ShareService::kCopy}));

    service().setAnswer(ShareService::kFailure, ShareService::kSms);
    ASSERT_TRUE(service().showShareMenu(content(), 100, 100, 4, handler));
    RunLoop::main().runOnce();
    // The second answer adds two more entries, so its state sits at index 2.
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[2], ShareService::kFailure);

    ASSERT_EQ(service().menuRequests().size(), 2u);
    const ShareService::MenuRequest& first = service().menuRequests()[0];
    EXPECT_EQ(first.content, content());
    EXPECT_FLOAT_EQ(first.anchorX, 100);
    EXPECT_EQ(first.arrowDirection, 4);
    EXPECT_EQ(first.platforms, std::vector<int>{ShareService::kCopy});
}

// Covers each refusal: an unregistered app, a missing type, an http URL, a URL with a space, a
// missing or relative image path, a non-numeric type and a null handler. The runOnce afterwards
// shows that no answer was queued for any of them and no request was recorded.
TEST_F(ShareServiceTest, TheMenuRefusesContentItCannotShare) {
    int calls = 0;
    auto handler = [&calls](int, int, const ShareFields&, const std::string&) { ++calls; };
    EXPECT_FALSE(service().showShareMenu(content(), 100, 100, 4, handler)) << "not registered";
    configure();
    auto with = [this](const std::string& key, const std::string& value) {
        ShareFields fields = content();
        for (auto& entry : fields) {
            if (entry.first == key) entry.second = value;
        }
        return fields;
    };
    ShareFields missingType = content();
    missingType.pop_back();
    const ShareFields cases[] = {
        missingType,
        with("url", "http://store.example.com/cn/app/id5820376114"),
        with("url", "https://store.example.com/a b"),
        with("image", folder_ / "missing.png"),
        with("image", "Icon-120.png"),
        with("type", "two"),
    };
    for (const ShareFields& fields : cases)
        EXPECT_FALSE(service().showShareMenu(fields, 100, 100, 4, handler));
    EXPECT_FALSE(service().showShareMenu(content(), 100, 100, 4, nullptr));
    RunLoop::main().runOnce();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(service().menuRequests().empty());
}

} // namespace
} // namespace host
