#pragma once

#include "ember/platform/ios/HostApplicationPlatform.h"
#include "host/app/ApplicationShell.h"

#include <string>

class RootViewController;

namespace ember {
class EMEAGLView;
}

// The application's delegate: builds the GL view and the root view
// controller at launch, hands the view to the director and runs the game's
// launch code; forwards background and foreground to the game.
class AppController : public host::ApplicationDelegate {
public:
    // systemVersion as the device reports it (6.0 and later make the
    // controller the window's root).
    explicit AppController(float systemVersion = 7.0f) : systemVersion_(systemVersion) {}
    ~AppController() override;

    // The director's statistics on screen from launch on, whatever the
    // game's launch code chose.
    void setShowStats(bool show) { showStats_ = show; }

    bool didFinishLaunching(host::ApplicationShell& shell) override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    // The window resized the GL view: its framebuffer, the engine's frame and
    // the design fit follow at once, so this refresh's touches map through
    // the new viewport.
    void windowDidResize(int width, int height) override;
    // The director cannot end without its GL context: only the saved keys
    // are written out.
    void displayLost() override;

    // URLs handed to the application; no sharing service takes them yet.
    bool handleOpenURL(const std::string& url);

    RootViewController* viewController() const { return viewController_; }
    ember::EMEAGLView* getEAGLView() const;
    // Whether the view was made the window's root (else added as a subview).
    bool isRootViewController() const { return isRootViewController_; }

    // The orderly stop, while the shell and its GL context still exist: the
    // director ends (inside a display-link tick when the link runs), unsaved
    // defaults are written, the view and its framebuffer are released and the
    // autorelease pool is drained.
    void shutdown(host::ApplicationShell& shell);

private:
    ember::HostApplicationPlatform platform_;
    RootViewController* viewController_ = nullptr; // retained
    float systemVersion_;
    bool isRootViewController_ = false;
    bool directorStarted_ = false;
    bool showStats_ = false;
};
