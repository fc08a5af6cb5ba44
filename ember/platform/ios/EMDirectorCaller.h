#pragma once

namespace host {
class DisplayLink;
}

namespace ember {

// Drives the director from the display link: one main-loop pass every
// `interval` screen refreshes.
class EMDirectorCaller {
public:
    static EMDirectorCaller* sharedDirectorCaller();
    // Stops the shared caller's loop and deletes it; from inside its own
    // callback the deletion waits until the callback has returned.
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    // Remakes the display link firing every (int)(seconds x 60) refreshes,
    // at least 1; a non-finite or non-positive interval keeps the current one.
    void setAnimationInterval(double seconds);
    // One tick: the GL view's context current, then the director's main loop.
    void doCaller();

    int getInterval() const { return interval_; }
    bool isRunning() const { return displayLink_ != nullptr; }

    // The display link's frame interval for an animation interval in
    // seconds; `current` when seconds is unusable.
    static int frameIntervalFor(double seconds, int current);

private:
    EMDirectorCaller() = default;
    ~EMDirectorCaller();

    host::DisplayLink* displayLink_ = nullptr; // owned by the run loop
    int interval_ = 0;
    int callbackDepth_ = 0;
    bool destroyPending_ = false;
};

} // namespace ember
