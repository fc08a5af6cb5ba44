#include "host/app/RunLoop.h"

#include "host/app/ProcessState.h"

#include <algorithm>

namespace host {

namespace {

// Never destroyed: links and tasks may still refer to it from static
// destructors at exit.
RunLoop& mainLoop() {
    static RunLoop* loop = new RunLoop();
    return *loop;
}

} // namespace

DisplayLink::DisplayLink(Callback callback, int frameInterval) : callback_(std::move(callback)) {
    setFrameInterval(frameInterval);
    refreshesUntilFire_ = frameInterval_;
}

void DisplayLink::setFrameInterval(int frameInterval) {
    frameInterval_ = frameInterval < 1 ? 1 : frameInterval;
    if (refreshesUntilFire_ > frameInterval_) refreshesUntilFire_ = frameInterval_;
}

ProcessEntry RunLoop::mainEntry_("host.RunLoop", &RunLoop::restoreFirstState);

RunLoop& RunLoop::main() {
    mainEntry_.join();
    return mainLoop();
}

void RunLoop::restoreFirstState() {
    mainEntry_.left();
    RunLoop& loop = mainLoop();
    loop.reset();
    loop.refreshes_ = 0;
}

DisplayLink* RunLoop::addDisplayLink(DisplayLink::Callback callback, int frameInterval) {
    links_.emplace_back(new DisplayLink(std::move(callback), frameInterval));
    return links_.back().get();
}

int RunLoop::liveDisplayLinkCount() const {
    return static_cast<int>(
        std::count_if(links_.begin(), links_.end(), [](const auto& link) { return link->valid_; }));
}

void RunLoop::post(Task task) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(task));
}

void RunLoop::addTimer(int64_t delayRefreshes, Task task) {
    timers_.push_back(
        Timer{refreshes_ + static_cast<uint64_t>(std::max<int64_t>(delayRefreshes, 0)), std::move(task)});
}

void RunLoop::runOnce() {
    ++refreshes_;
    if (inputSource_) inputSource_();

    // Timers and tasks may add more of their kind; those wait for a later pass.
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->dueRefresh <= refreshes_) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    for (Timer& timer : due)
        timer.task();

    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        tasks.swap(posted_);
    }
    for (Task& task : tasks)
        task();

    if (pendingLayout_) {
        Task layout = std::move(pendingLayout_);
        pendingLayout_ = nullptr;
        layout();
    }

    // Index loop: a callback may add links (they wait for the next pass) or
    // invalidate any link, its own included; nothing is deleted until after.
    const size_t count = links_.size();
    for (size_t i = 0; i < count; ++i) {
        DisplayLink* link = links_[i].get();
        if (!link->valid_) continue;
        if (--link->refreshesUntilFire_ > 0) continue;
        link->refreshesUntilFire_ = link->frameInterval_;
        // The callback may destroy whatever owns it; keep it alive meanwhile.
        DisplayLink::Callback callback = link->callback_;
        callback();
    }
    links_.erase(std::remove_if(links_.begin(), links_.end(), [](const auto& link) { return !link->valid_; }),
                 links_.end());
}

void RunLoop::reset() {
    links_.clear();
    timers_.clear();
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.clear();
    }
    inputSource_ = nullptr;
    pendingLayout_ = nullptr;
    stopped_ = false;
}

} // namespace host
