/*
 * Runs the director's main loop from a run-loop display link through one lazily created shared
 * caller. callbackDepth_ counts active doCaller calls. When destroy is reached from inside
 * mainLoop, it only marks the caller, and doCaller deletes it once mainLoop has returned.
 */
#include "ember/platform/ios/EMDirectorCaller.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/view/GLView.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "host/app/RunLoop.h"

#include <climits>
#include <cmath>
#include <new>

namespace ember {

namespace {
EMDirectorCaller* sharedCaller = nullptr;
} // namespace

EMDirectorCaller* EMDirectorCaller::sharedDirectorCaller() {
    // Built with nothrow, so the result may be null.
    if (!sharedCaller) sharedCaller = new (std::nothrow) EMDirectorCaller();
    return sharedCaller;
}

void EMDirectorCaller::destroy() {
    EMDirectorCaller* caller = sharedCaller;
    if (!caller) return;
    // Cleared first, so a sharedDirectorCaller call made during teardown makes a new caller.
    sharedCaller = nullptr;
    caller->stopMainLoop();
    if (caller->callbackDepth_ > 0) {
        caller->destroyPending_ = true;
    } else {
        delete caller;
    }
}

EMDirectorCaller::~EMDirectorCaller() {
    stopMainLoop();
}

// 1/30 s gives 2 refreshes; 0.01 s gives 0.6, which truncates to 0 and is raised to 1.
int EMDirectorCaller::frameIntervalFor(double seconds, int current) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return current < 1 ? 1 : current;
    const double frames = seconds * 60.0;
    if (frames >= static_cast<double>(INT_MAX)) return INT_MAX;
    // Anything faster than the screen still fires once per refresh.
    const int interval = static_cast<int>(frames);
    return interval < 1 ? 1 : interval;
}

void EMDirectorCaller::startMainLoop() {
    // Stopping first keeps at most one display link calling this caller.
    stopMainLoop();
    displayLink_ = host::RunLoop::main().addDisplayLink([this] { doCaller(); }, interval_);
}

void EMDirectorCaller::stopMainLoop() {
    if (!displayLink_) return;
    displayLink_->invalidate();
    displayLink_ = nullptr;
}

void EMDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    // interval_ starts at 0, so an unusable first interval still yields 1.
    interval_ = frameIntervalFor(seconds, interval_);
    startMainLoop();
}

void EMDirectorCaller::doCaller() {
    ++callbackDepth_;
    Director* director = Director::getInstance();
    if (GLView* view = director->getOpenGLView()) {
        if (auto* platformView = static_cast<EMEAGLView*>(view->getEAGLView()))
            platformView->makeContextCurrent();
    }
    // May purge the director and, through its GL view, destroy this caller.
    director->mainLoop();
    // Nothing after this touches members, since this may have been deleted here.
    if (--callbackDepth_ == 0 && destroyPending_) delete this;
}

} // namespace ember
