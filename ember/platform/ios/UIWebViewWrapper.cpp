/*
 * Stands in for the platform web view: frame settings are stored, loads do nothing, and one notice
 * is logged. The delegate-style entry points still route URLs to the wrapper's callbacks, each
 * call holding a retain on the wrapper. A URL in the JavaScript bridge scheme goes to onJsCallback
 * and is never loaded. Other URLs ask shouldStartLoading, and finish and failure go to their own
 * callbacks.
 */
#include "ember/platform/ios/UIWebViewWrapper.h"

#include "ember/foundation/debug/Log.h"
#include "host/files/Bundle.h"

#include <cctype>
#include <cstdio>
#include <new>

namespace ember {

namespace {

// Keeps the wrapper alive while one of its callbacks runs.
class Hold {
public:
    // Retained for the whole call, so a callback that releases the last reference cannot free the
    // wrapper mid-method.
    explicit Hold(Ref* ref) : ref_(ref) { ref_->retain(); }
    ~Hold() { ref_->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* ref_;
};

std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    return url.substr(0, colon);
}

} // namespace

UIWebViewWrapper* UIWebViewWrapper::webViewWrapper() {
    return initAndAutorelease(new (std::nothrow) UIWebViewWrapper(), &UIWebViewWrapper::init);
}

void UIWebViewWrapper::setupWebView() {
    static bool reported = false;
    if (!reported) ember::log("UIWebViewWrapper: web views are not available on this host");
    reported = true;
}

void UIWebViewWrapper::setFrameWithX(int x, int y, int width, int height) {
    setupWebView();
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

// Without a view there is nothing to load into.
void UIWebViewWrapper::loadData(const std::string&, const std::string&, const std::string&,
                                const std::string&) {}
void UIWebViewWrapper::loadHTMLString(const std::string&, const std::string&) {}

void UIWebViewWrapper::loadUrl(const std::string&) {
    setupWebView();
}

void UIWebViewWrapper::loadFile(const std::string&) {
    setupWebView();
}

void UIWebViewWrapper::evaluateJS(const std::string&) {
    setupWebView();
}

bool UIWebViewWrapper::webViewShouldStartLoadWithRequest(const std::string& url) {
    Hold hold(this);
    if (!jsScheme_.empty() && schemeOf(url) == jsScheme_) {
        if (onJsCallback) {
            // Called through a copy, so a callback that replaces onJsCallback does not destroy the
            // function that is running.
            const auto callback = onJsCallback;
            callback(url);
        }
        return false;
    }
    // An empty URL skips the decision and loads.
    if (shouldStartLoading && !url.empty()) {
        const auto decide = shouldStartLoading;
        return decide(url);
    }
    return true;
}

void UIWebViewWrapper::webViewDidFinishLoad(const std::string& requestURL) {
    Hold hold(this);
    if (didFinishLoading) {
        const auto callback = didFinishLoading;
        callback(requestURL);
    }
}

void UIWebViewWrapper::webViewDidFailLoadWithError(const std::string& failingURL) {
    Hold hold(this);
    if (didFailLoading && !failingURL.empty()) {
        const auto callback = didFailLoading;
        callback(failingURL);
    }
}

std::string UIWebViewWrapper::baseURLForPath(const std::string& basePath) {
    const std::string path =
        !basePath.empty() && basePath[0] == '/' ? basePath : host::Bundle::main().root() + "/" + basePath;
    static const std::string kept = "-._~!$&'()*+,;=:@/";
    std::string url;
    for (unsigned char c : path) {
        if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            // Four bytes hold the percent sign, two hex digits and the terminator.
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            url += escaped;
        }
    }
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

} // namespace ember
