#pragma once

#include "ember/foundation/base/Ref.h"

#include <string>

namespace ember {
namespace experimental {
namespace ui {
class VideoPlayer;
}
} // namespace experimental

// The platform half of a video widget. This host has no movie player: the
// wrapper reports itself unavailable, logs that once when a video is set,
// keeps the frame and settings it is given, and every operation is a safe
// no-op; no playback event is ever reported.
class UIVideoViewWrapperIos : public Ref {
public:
    // The events a video widget is told (its EventType).
    enum class EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    // A network URL; any other kind is a file name in the bundle.
    static constexpr int kSourceURL = 1;

    static bool isAvailable() { return false; }

    // Autoreleased. The widget is not retained.
    static UIVideoViewWrapperIos* create(experimental::ui::VideoPlayer* videoPlayer);
    ~UIVideoViewWrapperIos() override;

    void setURL(int sourceKind, const std::string& url);
    void setFrame(int left, int top, int width, int height);
    void play() {}
    void pause() {}
    void resume() {}
    void stop() {}
    void seekTo(float) {}
    void setVisible(bool visible) { visible_ = visible; }
    void setKeepRatioEnabled(bool enabled) { keepRatioEnabled_ = enabled; }
    void setFullScreenEnabled(bool) {}
    bool isFullScreenEnabled() const { return false; }

    experimental::ui::VideoPlayer* videoPlayer() const { return videoPlayer_; }
    bool keepRatioEnabled() const { return keepRatioEnabled_; }
    bool visible() const { return visible_; }
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // What setURL was given, as a path for a file (looked up in the bundle).
    const std::string& source() const { return source_; }

    // The file service's full path of the name.
    static std::string fullPathFromRelativePath(const std::string& relativePath);

private:
    UIVideoViewWrapperIos() = default;
    bool init(experimental::ui::VideoPlayer* videoPlayer);

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool keepRatioEnabled_ = false;
    bool visible_ = true;
    experimental::ui::VideoPlayer* videoPlayer_ = nullptr;
    std::string source_;
};

} // namespace ember
