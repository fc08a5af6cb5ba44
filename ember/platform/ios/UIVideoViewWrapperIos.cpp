/*
 * Stands in for the platform video view: it records the player, frame, visibility, ratio setting
 * and source it is given, and plays nothing.
 */
#include "ember/platform/ios/UIVideoViewWrapperIos.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"

#include <new>

namespace ember {

UIVideoViewWrapperIos* UIVideoViewWrapperIos::create(experimental::ui::VideoPlayer* videoPlayer) {
    return initAndAutorelease(new (std::nothrow) UIVideoViewWrapperIos(), &UIVideoViewWrapperIos::init,
                              videoPlayer);
}

bool UIVideoViewWrapperIos::init(experimental::ui::VideoPlayer* videoPlayer) {
    videoPlayer_ = videoPlayer;
    keepRatioEnabled_ = false;
    return true;
}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    videoPlayer_ = nullptr;
}

void UIVideoViewWrapperIos::setURL(int sourceKind, const std::string& url) {
    // Network URLs are kept as given; any other kind goes through the file service, so source()
    // holds a full path.
    source_ = sourceKind == kSourceURL ? url : fullPathFromRelativePath(url);
    // One flag for every wrapper: the notice is logged once per process.
    static bool reported = false;
    if (!reported) ember::log("UIVideoViewWrapperIos: video playback is not available on this host");
    reported = true;
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relativePath) {
    return FileUtils::getInstance()->fullPathForFilename(relativePath);
}

} // namespace ember
