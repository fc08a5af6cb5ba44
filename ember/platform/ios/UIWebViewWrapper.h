#pragma once

#include "ember/foundation/base/Ref.h"

#include <functional>
#include <string>

namespace ember {

// The platform half of a web-view widget. This host has no web view: the
// wrapper reports itself unavailable (logged once, when a view is first
// needed), keeps its frame and settings, loads nothing, and every operation
// is a safe no-op. The delegate entry points below hold the wrapper's own
// decisions, so a backend only has to call them. A callback may release the
// wrapper.
class UIWebViewWrapper : public Ref {
public:
    static bool isAvailable() { return false; }

    // Autoreleased.
    static UIWebViewWrapper* webViewWrapper();

    std::function<bool(const std::string& url)> shouldStartLoading;
    std::function<void(const std::string& url)> didFinishLoading;
    std::function<void(const std::string& url)> didFailLoading;
    std::function<void(const std::string& url)> onJsCallback;

    void setupWebView();
    void setFrameWithX(int x, int y, int width, int height);
    void setVisible(bool visible) { visible_ = visible; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    void setJavascriptInterfaceScheme(const std::string& scheme) { jsScheme_ = scheme; }
    const std::string& jsScheme() const { return jsScheme_; }

    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadUrl(const std::string& url);
    void loadFile(const std::string& path);
    void stopLoading() {}
    void reload() {}
    void goBack() {}
    void goForward() {}
    bool canGoBack() const { return false; }
    bool canGoForward() const { return false; }
    void evaluateJS(const std::string& script);

    // A link about to load (its absolute URL): one with the script scheme
    // goes to onJsCallback and is refused; otherwise shouldStartLoading
    // decides when set.
    bool webViewShouldStartLoadWithRequest(const std::string& url);
    void webViewDidFinishLoad(const std::string& requestURL);
    // failingURL is empty when the error names none.
    void webViewDidFailLoadWithError(const std::string& failingURL);

    // A base URL for loaded text: an absolute path as it is, anything else
    // under the bundle's folder; characters a URL path cannot hold are
    // percent-encoded; it always ends in "/".
    static std::string baseURLForPath(const std::string& basePath);

    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool visible() const { return visible_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }

private:
    UIWebViewWrapper() = default;
    bool init() { return true; }

    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool scalesPageToFit_ = false;
    std::string jsScheme_;
};

} // namespace ember
