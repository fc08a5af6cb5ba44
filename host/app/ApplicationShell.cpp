/*
 * Runs the application. launch opens the surface, installs a virtual clock when headless, routes
 * queued input through the run loop to the touch tracker, and asks the delegate to finish
 * launching. Each step advances time by one refresh: headless it sets the virtual clock, and in a
 * window it sleeps to a 60 Hz deadline and polls window events. The step then polls controllers
 * and runs one run-loop pass. Only one shell can be launched at a time; shared() returns it, and
 * the static display-lost handler acts on it. terminate undoes launch, and the destructor calls
 * it.
 */
#include "host/app/ApplicationShell.h"

#include "host/app/XDisplayWatch.h"
#include "host/clock/Clock.h"
#include "host/input/GameControllers.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace host {

namespace {
ApplicationShell* launchedShell = nullptr;
// 16,666,666 ns; the integer division drops two thirds of a nanosecond per refresh.
constexpr int64_t kNanosPerRefresh = 1'000'000'000 / 60;

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ApplicationShell::ApplicationShell() = default;

ApplicationShell::~ApplicationShell() {
    // surface_ is non-null only from a successful surface creation until terminate.
    if (surface_) terminate();
}

ApplicationShell* ApplicationShell::shared() {
    return launchedShell;
}

bool ApplicationShell::launch(const ShellOptions& options, ApplicationDelegate* delegate,
                              std::string* error) {
    // A second launch, on this shell or any other, fails instead of replacing the running one.
    if (surface_ || launchedShell) {
        if (error) *error = "the application is already running";
        return false;
    }
    if (!delegate) {
        if (error) *error = "no application delegate";
        return false;
    }
    displayLostStatus_ = options.displayLostStatus;
    // Installed before the surface opens, so losing the display while a window is opening already
    // ends the process.
    setXConnectionLostAction(&ApplicationShell::displayLost);
    surface_ = createGLSurface(options.headless, options.width, options.height, error, &fallbackReason_);
    if (!surface_) return false;
    delegate_ = delegate;
    launchedShell = this;
    quitRequested_ = false;
    background_ = false;
    // Refresh counts are taken relative to this value, so a relaunched shell counts from 0 again.
    firstRefresh_ = RunLoop::main().getRefreshCount();
    if (surface_->isHeadless()) {
        epochMicros_ = virtualClock_.totalMicroseconds();
        Clock::install(&virtualClock_);
    }
    nextDeadlineNanos_ = steadyNanos();
    windowWidth_ = surface_->getWidth();
    windowHeight_ = surface_->getHeight();
    RunLoop::main().setInputSource([this] { deliverInput(); });
    // A failed launch tears down everything launch set up, so the shell can be launched again.
    if (!delegate_->didFinishLaunching(*this)) {
        if (error) *error = "the game could not start: its launch failed (the log says why)";
        terminate();
        return false;
    }
    return true;
}

void ApplicationShell::step() {
    if (!surface_) return;
    if (surface_->isHeadless()) {
        // Refresh k lands at epoch + floor(k / 60 s): no drift over long runs.
        const int64_t next = static_cast<int64_t>(getRefreshCount()) + 1;
        // Example: at refresh count 2 the clock is set to epoch + 50000 µs, and at count 59 to
        // epoch + 1000000 µs.
        virtualClock_.set(0, 0);
        virtualClock_.advanceMicroseconds(epochMicros_ + next * 1'000'000 / 60);
    } else {
        const int64_t now = steadyNanos();
        if (nextDeadlineNanos_ > now)
            std::this_thread::sleep_for(std::chrono::nanoseconds(nextDeadlineNanos_ - now));
        // After a long stall, pace from now rather than racing to catch up.
        nextDeadlineNanos_ = std::max(nextDeadlineNanos_, now - kNanosPerRefresh) + kNanosPerRefresh;
        std::vector<InputEvent> events;
        // A closed window asks for quit, and run checks that before the next step.
        if (!surface_->pollEvents(events)) quitRequested_ = true;
        if (surface_->getWidth() != windowWidth_ || surface_->getHeight() != windowHeight_) {
            windowWidth_ = surface_->getWidth();
            windowHeight_ = surface_->getHeight();
            // Only a change from the last size told to the delegate is reported.
            if (delegate_) delegate_->windowDidResize(windowWidth_, windowHeight_);
        }
        for (const InputEvent& event : events)
            input_.push(event);
    }
    GameControllers::shared().poll();
    RunLoop::main().runOnce();
    if (stepObserver_) stepObserver_(getRefreshCount());
}

void ApplicationShell::run(int64_t maxRefreshes) {
    // Stops on quit, when the run loop is stopped, or once terminate has cleared the surface.
    while (surface_ && !quitRequested_ && !RunLoop::main().isStopped()) {
        if (maxRefreshes > 0 && static_cast<int64_t>(getRefreshCount()) >= maxRefreshes) break;
        step();
    }
}

void ApplicationShell::displayLost() {
    ApplicationShell* shell = launchedShell;
    int status = 1;
    if (shell) {
        // With no launched shell, the process exits with status 1.
        status = shell->displayLostStatus_;
        if (shell->delegate_) shell->delegate_->displayLost();
    }
    // Nothing may unwind from here: every way back leads to more X requests
    // and teardown that draws.
    std::fflush(nullptr);
    _exit(status);
}

void ApplicationShell::deliverInput() {
    // Reusing pending_ keeps its capacity, since clear does not free storage.
    pending_.clear();
    input_.drainInto(pending_);
    for (const InputEvent& event : pending_)
        touches_.handle(event);
}

void ApplicationShell::enterBackground() {
    // Repeated calls in the same state do nothing, so the delegate hears each transition once.
    if (!delegate_ || background_) return;
    background_ = true;
    delegate_->willResignActive();
    delegate_->didEnterBackground();
}

void ApplicationShell::enterForeground() {
    if (!delegate_ || !background_) return;
    background_ = false;
    delegate_->willEnterForeground();
    delegate_->didBecomeActive();
}

void ApplicationShell::terminate() {
    if (!surface_) return;
    if (delegate_) delegate_->willTerminate();
    // willTerminate has already run, while the run loop and surface still existed.
    RunLoop::main().reset();
    touches_.setReceiver(nullptr);
    surface_.reset();
    // The global clock is restored only if it is still this shell's virtual clock.
    if (&Clock::current() == &virtualClock_) Clock::install(nullptr);
    delegate_ = nullptr;
    // Clearing this last lets a later shell launch.
    if (launchedShell == this) launchedShell = nullptr;
}

} // namespace host
