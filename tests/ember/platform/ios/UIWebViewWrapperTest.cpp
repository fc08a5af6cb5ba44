/*
 * Exercises the web-view and video-view wrappers on a host with no native view backend. One test
 * checks how baseURLForPath turns a path into a folder URL. Two tests drive the navigation entry
 * points by hand and record which user hooks fire and in what order. The last makes every call on
 * both wrappers and checks what is logged and what still reads back. Factory calls put the
 * wrappers in the current autorelease pool, which TearDown drains.
 */
#include "ember/platform/ios/UIWebViewWrapper.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/platform/ios/UIVideoViewWrapperIos.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

class UIWebViewWrapperTest : public ::testing::Test {
protected:
    // Draining here frees the wrappers each test obtained without retaining them, so none outlives
    // its test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(UIWebViewWrapperTest, ABaseUrlIsAnEncodedFolderEndingInASlash) {
    TempBundle bundle;
    struct Case {
        std::string path, expected;
    };
    // Absolute paths gain one trailing slash, never a second. Relative and empty paths are joined
    // to the bundle root. A space, '#', '?' and '%' are percent-escaped so they stay part of the
    // folder name. Non-ASCII text becomes its UTF-8 bytes escaped, three escapes per character
    // here.
    const Case cases[] = {
        {"/srv/pages", "/srv/pages/"},
        {"/srv/pages/", "/srv/pages/"},
        {"my pages", bundle.root() + "/my%20pages/"},
        {"", bundle.root() + "/"},
        {"/a#b?c%d", "/a%23b%3Fc%25d/"},
        {"/说明", "/%E8%AF%B4%E6%98%8E/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIWebViewWrapper::baseURLForPath(c.path), c.expected) << c.path;
}

TEST_F(UIWebViewWrapperTest, ScriptSchemeLinksGoToTheCallbackAndAreNeverLoaded) {
    UIWebViewWrapper* web = UIWebViewWrapper::webViewWrapper();
    std::vector<std::string> calls;
    web->setJavascriptInterfaceScheme("morvane");
    web->onJsCallback = [&](const std::string& url) { calls.push_back("js " + url); };
    // A link in the registered scheme goes to onJsCallback and is refused; with no
    // shouldStartLoading hook set, any other URL is allowed.
    EXPECT_FALSE(web->webViewShouldStartLoadWithRequest("morvane://hint?room=2"));
    EXPECT_TRUE(web->webViewShouldStartLoadWithRequest("https://example.org/"));
    web->shouldStartLoading = [&](const std::string& url) {
        calls.push_back("ask " + url);
        return false;
    };
    EXPECT_FALSE(web->webViewShouldStartLoadWithRequest("https://example.org/"));
    // An empty URL is allowed without asking the hook, which is why only one "ask" entry is
    // expected.
    EXPECT_TRUE(web->webViewShouldStartLoadWithRequest(""));
    web->didFinishLoading = [&](const std::string& url) { calls.push_back("finished " + url); };
    web->didFailLoading = [&](const std::string& url) { calls.push_back("failed " + url); };
    web->webViewDidFinishLoad("https://example.org/");
    // An empty failing URL likewise does not reach didFailLoading; only the second failure is
    // recorded.
    web->webViewDidFailLoadWithError("");
    web->webViewDidFailLoadWithError("https://example.org/x");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"js morvane://hint?room=2", "ask https://example.org/",
                                        "finished https://example.org/", "failed https://example.org/x"}));
}

TEST_F(UIWebViewWrapperTest, ACallbackMayReleaseTheWrapper) {
    UIWebViewWrapper* web = UIWebViewWrapper::webViewWrapper();
    // The extra retain followed by draining the pool leaves this reference as the only one. The
    // callback's release therefore destroys the wrapper while webViewShouldStartLoadWithRequest is
    // still running, and that call must still return false. A URL with no "//" still matches the
    // scheme.
    web->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    web->setJavascriptInterfaceScheme("js");
    web->onJsCallback = [&](const std::string&) { web->release(); };
    EXPECT_FALSE(web->webViewShouldStartLoadWithRequest("js:go"));
}

TEST_F(UIWebViewWrapperTest, WithoutABackendBothViewsSayUnavailableAndStaySafe) {
    EXPECT_FALSE(UIWebViewWrapper::isAvailable());
    EXPECT_FALSE(UIVideoViewWrapperIos::isAvailable());
    // Many calls are made on each unavailable wrapper, yet exactly one line per wrapper type is
    // expected, so the notice is not repeated per call. Geometry and the video source are still
    // stored and read back, while full screen stays off even after being enabled.
    std::vector<std::string> lines = test::captureLog([] {
        UIWebViewWrapper* web = UIWebViewWrapper::webViewWrapper();
        web->setFrameWithX(1, 2, 300, 200);
        web->loadUrl("https://example.org/");
        web->loadHTMLString("<p>hi</p>", "");
        web->loadData("x", "text/plain", "utf-8", "");
        web->loadFile("a.html");
        web->evaluateJS("1");
        web->stopLoading();
        web->reload();
        web->goBack();
        web->goForward();
        EXPECT_FALSE(web->canGoBack());
        EXPECT_FALSE(web->canGoForward());
        EXPECT_EQ(web->width(), 300);

        UIVideoViewWrapperIos* video = UIVideoViewWrapperIos::create(nullptr);
        video->setFrame(1, 2, 3, 4);
        video->setURL(UIVideoViewWrapperIos::kSourceURL, "https://example.org/v.mp4");
        video->play();
        video->pause();
        video->resume();
        video->stop();
        video->seekTo(3);
        video->setFullScreenEnabled(true);
        video->setKeepRatioEnabled(true);
        video->setVisible(false);
        EXPECT_FALSE(video->isFullScreenEnabled());
        EXPECT_EQ(video->source(), "https://example.org/v.mp4");
        EXPECT_EQ(video->height(), 4);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "UIWebViewWrapper: web views are not available on this host",
                         "UIVideoViewWrapperIos: video playback is not available on this host"}));
}

} // namespace
} // namespace ember
