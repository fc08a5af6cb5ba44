#pragma once

#include "host/app/GLSurface.h"
#include "host/app/RunLoop.h"
#include "host/app/Touches.h"
#include "host/clock/VirtualClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace host {

class ApplicationShell;

// The application's delegate: life-cycle messages, all on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Runs once, after the surface exists; false stops the launch.
    virtual bool didFinishLaunching(ApplicationShell& shell) = 0;
    virtual void willResignActive() {}
    virtual void didBecomeActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    // The window's new size in points (the player resized it), both sides
    // positive; told before that refresh's input is delivered.
    virtual void windowDidResize(int, int) {}
    // The connection to the display is gone (its server ended): the process
    // ends with ShellOptions::displayLostStatus when this returns. Only what
    // needs no window, GL or display may be done here, such as saving.
    virtual void displayLost() {}
};

struct ShellOptions {
    bool headless = false;
    int width = 960; // points
    int height = 540;
    // The process's exit status when the connection to the display is lost.
    int displayLostStatus = 1;
};

// The application shell: owns the surface, the input path and the main run
// loop, and paces the loop at 60 refreshes a second. Headless it installs a
// virtual clock that advances exactly one refresh per step, so a run of N
// frames is the same every time; in a window it paces on the monotonic clock.
class ApplicationShell {
public:
    ApplicationShell();
    ~ApplicationShell();
    ApplicationShell(const ApplicationShell&) = delete;
    ApplicationShell& operator=(const ApplicationShell&) = delete;

    // The shell that is launched, or null.
    static ApplicationShell* shared();

    // Opens the surface (a window only when asked and a display exists),
    // installs the clock and calls the delegate's launch. False with the
    // reason in *error; the shell is then closed again.
    bool launch(const ShellOptions& options, ApplicationDelegate* delegate, std::string* error);
    bool isLaunched() const { return surface_ != nullptr; }
    // True when a window was asked for but there was no display or no window
    // library; fallbackReason() then says which.
    bool fellBackToHeadless() const { return !fallbackReason_.empty(); }
    const std::string& fallbackReason() const { return fallbackReason_; }

    // One refresh: time moves on, window input is gathered, then the run
    // loop's pass (input, timers, tasks, layout, display links).
    void step();
    // Steps until quit is asked for or the window is closed; maxRefreshes
    // of 0 or less means no limit.
    void run(int64_t maxRefreshes = 0);
    void requestQuit() { quitRequested_ = true; }
    bool isQuitRequested() const { return quitRequested_; }

    // Called after every step with the refresh count (scripted input).
    void setStepObserver(std::function<void(uint64_t)> observer) { stepObserver_ = std::move(observer); }

    void enterBackground();
    void enterForeground();

    // willTerminate, then the run loop is emptied, the surface closed and the
    // clock restored. The delegate's own teardown comes before this.
    void terminate();

    GLSurface* getSurface() const { return surface_.get(); }
    InputQueue& getInputQueue() { return input_; }
    TouchTracker& getTouchTracker() { return touches_; }
    RunLoop& getRunLoop() { return RunLoop::main(); }
    uint64_t getRefreshCount() const { return RunLoop::main().getRefreshCount() - firstRefresh_; }

private:
    void deliverInput();
    // Xlib's report of a lost connection: the delegate's displayLost, then
    // the process ends at once.
    static void displayLost();

    std::unique_ptr<GLSurface> surface_;
    ApplicationDelegate* delegate_ = nullptr;
    VirtualClock virtualClock_;
    InputQueue input_;
    TouchTracker touches_;
    std::vector<InputEvent> pending_;
    std::function<void(uint64_t)> stepObserver_;
    uint64_t firstRefresh_ = 0;
    int64_t epochMicros_ = 0;
    int64_t nextDeadlineNanos_ = 0;
    bool quitRequested_ = false;
    int windowWidth_ = 0; // last told to the delegate
    int windowHeight_ = 0;
    std::string fallbackReason_;
    int displayLostStatus_ = 1;
    bool background_ = false;
};

} // namespace host
