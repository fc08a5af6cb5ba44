#pragma once

#include "host/app/ProcessState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

class RunLoop;

// Fires its callback every frameInterval screen refreshes while it is valid.
// Owned by the run loop it was added to: invalidate() only marks it, and the
// loop deletes it after the current pass, so a callback may invalidate (or
// have its owner forget) its own link safely.
class DisplayLink {
public:
    using Callback = std::function<void()>;

    // Values below 1 become 1: a refresh is the finest step there is.
    void setFrameInterval(int frameInterval);
    int getFrameInterval() const { return frameInterval_; }
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }

private:
    friend class RunLoop;
    explicit DisplayLink(Callback callback, int frameInterval);

    Callback callback_;
    int frameInterval_ = 1;
    int refreshesUntilFire_ = 1;
    bool valid_ = true;
};

// The main thread's loop. One pass per screen refresh handles, in this order:
// input, due timers, tasks posted from any thread, layout, display links.
class RunLoop {
public:
    using Task = std::function<void()>;

    static RunLoop& main();

    RunLoop() = default;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The link fires first at the frameInterval-th refresh after it was added.
    DisplayLink* addDisplayLink(DisplayLink::Callback callback, int frameInterval);
    // Links still valid.
    int liveDisplayLinkCount() const;

    // Thread-safe; runs on the loop's next pass.
    void post(Task task);
    // Runs once, on the first pass at least delayRefreshes refreshes from now.
    void addTimer(int64_t delayRefreshes, Task task);
    // Called at the start of every pass to move input into the program.
    void setInputSource(Task source) { inputSource_ = std::move(source); }
    // Runs once on the next pass, before the display links.
    void setNeedsLayout(Task layout) { pendingLayout_ = std::move(layout); }

    // One refresh.
    void runOnce();
    uint64_t getRefreshCount() const { return refreshes_; }

    void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // Forgets every link, timer, task and handler (orderly shutdown, tests).
    void reset();

private:
    // The process state's entry for main(): reset, and no refresh counted.
    static void restoreFirstState();
    // Joins the process state at the first main() after the start or a reset.
    static ProcessEntry mainEntry_;

    struct Timer {
        uint64_t dueRefresh;
        Task task;
    };

    std::vector<std::unique_ptr<DisplayLink>> links_;
    std::vector<Timer> timers_;
    std::mutex postedMutex_;
    std::vector<Task> posted_;
    Task inputSource_;
    Task pendingLayout_;
    uint64_t refreshes_ = 0;
    bool stopped_ = false;
};

} // namespace host
