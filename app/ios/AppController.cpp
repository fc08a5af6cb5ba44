#include "app/ios/AppController.h"

#include "app/ios/RootViewController.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/shaders/ProgramBinaryCache.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/text/LabelAtlas.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/DataFolders.h"

#include <cstdio>

AppController::~AppController() {
    ember::safeRelease(viewController_);
    if (ember::Application::getPlatform() == &platform_) ember::Application::setPlatform(nullptr);
}

bool AppController::didFinishLaunching(host::ApplicationShell& shell) {
    ember::Application* app = ember::Application::getInstance();
    if (!app) return false;
    ember::Application::setPlatform(&platform_);

    app->initGLContextAttrs();
    ember::GLViewImpl::convertAttrs();

    host::GLSurface* surface = shell.getSurface();
    const ember::Rect bounds(0, 0, static_cast<float>(surface->getWidth()),
                             static_cast<float>(surface->getHeight()));
    ember::EMEAGLView* view = ember::EMEAGLView::create(bounds, ember::GLViewImpl::surfacePixelFormat,
                                                        ember::GLViewImpl::surfaceDepthFormat, surface);
    if (!view) return false;
    view->setMultipleTouchEnabled(false);

    viewController_ = RootViewController::create();
    if (!viewController_) return false;
    viewController_->retain();
    viewController_->setView(view);
    // Before 6.0 the view is added as a subview; either way it is on screen.
    isRootViewController_ = systemVersion_ >= 6.0f;
    view->setInWindow(true);
    shell.getTouchTracker().setReceiver(view);

    // Before the view: the director makes its statistics labels when it gets one.
    ember::LabelAtlas::installStatsLabelFactory();
    // Built-in programs linked at an earlier start load from here.
    const std::string caches = host::DataFolders::caches();
    ember::ProgramBinaryCache::setFolder(caches.empty() ? std::string() : caches + "/shaders");
    ember::GLViewImpl* glView = ember::GLViewImpl::createWithEAGLView(view);
    if (!glView) return false;
    ember::Director::getInstance()->setOpenGLView(glView);
    directorStarted_ = true;

    if (app->run() != 0) {
        // No frame would ever be drawn: the program ends instead of showing a
        // blank screen.
        shutdown(shell);
        return false;
    }
    // After the game's launch code, which turns them off.
    if (showStats_) ember::Director::getInstance()->setDisplayStats(true);
    // The first layout sizes the framebuffer and draws, before the first tick.
    view->setNeedsLayout();
    return true;
}

void AppController::didEnterBackground() {
    if (ember::Application* app = ember::Application::getInstance()) app->applicationDidEnterBackground();
}

void AppController::willEnterForeground() {
    if (ember::Application* app = ember::Application::getInstance()) app->applicationWillEnterForeground();
}

void AppController::windowDidResize(int width, int height) {
    ember::EMEAGLView* view = getEAGLView();
    if (!view) return;
    view->setFrame(ember::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    view->layoutIfNeeded();
}

void AppController::displayLost() {
    const bool saved = host::UserDefaults::standard().flushIfDirty();
    std::fprintf(stderr, "morvane: the connection to the display was lost; %s\n",
                 saved ? "the saved keys are written" : "the saved keys could not be written");
}

bool AppController::handleOpenURL(const std::string&) {
    return false;
}

ember::EMEAGLView* AppController::getEAGLView() const {
    return viewController_ ? viewController_->getView() : nullptr;
}

void AppController::shutdown(host::ApplicationShell& shell) {
    ember::EMEAGLView* view = getEAGLView();
    if (directorStarted_ && view && view->isInWindow()) {
        // Ended as the console would end it: the purge runs inside the next
        // display-link tick, which destroys the link from its own callback.
        ember::Director::getInstance()->end();
        shell.step();
        // No link ran (launch code failed or the loop never started).
        if (view->isInWindow()) ember::Director::getInstance()->purgeDirector();
    }
    directorStarted_ = false;
    // Sound goes before exit: its device is closed (and a sound server told)
    // rather than dropped with the process.
    EmberAudio::SimpleAudioEngine::end();
    host::UserDefaults::standard().flushIfDirty();
    shell.getTouchTracker().setReceiver(nullptr);
    // The framebuffer goes with the view, while its context still exists.
    if (view) view->makeContextCurrent();
    ember::safeRelease(viewController_);
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    if (ember::Application::getPlatform() == &platform_) ember::Application::setPlatform(nullptr);
    ember::ProgramBinaryCache::setFolder(std::string());
}
